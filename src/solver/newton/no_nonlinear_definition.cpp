// The program's default: a problem unit that defines no NONLINEAR_DEFINITION of its own poses
// a linear problem, through PROBDEF alone. The definition is weak, so that a problem unit's
// own takes its place at the link.
#include "problem/linearisation.hpp"

namespace qiro {

__attribute__((weak)) std::unique_ptr<NonlinearDefinition> NONLINEAR_DEFINITION(
    const double&, const double&, const std::int32_t&, const std::int32_t&, const std::int32_t&,
    const std::int32_t&, const IntVector&) {
  return nullptr;
}

}  // namespace qiro
