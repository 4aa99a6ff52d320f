// The check that the build appends to a problem file: its PROBDEF must be the one that
// problem/probdef.hpp declares. A PROBDEF with other arguments is a second function beside the
// declared one, and one outside namespace qiro a function of its own; either would surface
// only when the program is linked, as a missing qiro::PROBDEF named from the solver. Each
// concept below is false exactly when such a second PROBDEF makes the name ambiguous, so that
// a static_assert on it fails where the problem file is compiled, with a message naming it.
#pragma once

#include "problem/probdef.hpp"

namespace qiro::definition_check {

// True when namespace qiro holds one PROBDEF, the declared one. (Probe only makes the
// requirement depend on a template argument, so that an ambiguous name makes it false rather
// than ill-formed.)
template <class Probe>
concept OnePROBDEFInQiro = requires(Probe probe) { (probe, &qiro::PROBDEF); };

}  // namespace qiro::definition_check

namespace qiro_definition_check {

using namespace qiro;

// True when the global namespace holds no PROBDEF beside the one of namespace qiro.
template <class Probe>
concept NoPROBDEFOutsideQiro = requires(Probe probe) { (probe, &PROBDEF); };

}  // namespace qiro_definition_check
