// The posing of a problem by PROBDEF, or of the linearisation of a nonlinear problem by its
// definition (problem/linearisation.hpp): the problem definition fills the tables of a posed
// problem (pose_tables, linearisation_posing.hpp), and what it leaves is checked before any
// solve reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/table.hpp"
#include "problem/linearisation.hpp"
#include "report/record_sink.hpp"
#include "solver/posed_problem.hpp"
#include "solver/linearisation_posing.hpp"
#include "solver/problem_definition.hpp"

namespace qiro {

// Has PROBDEF pose the problem: hands it the problem tables through views that check every
// index (and mark every entry it reaches when LISTING is given), then checks the entries it
// had to write (check_problem_entries).
//   problem  in/out  A, B and shape in: the arguments of PROBDEF; tables, as create_problem
//                    preset them, in; as PROBDEF set them, out
//   MAUX     in      (1:R) handed to PROBDEF unchanged
//   listing  out     when given, every entry that PROBDEF set (problem_listing.hpp), written
//                    right after PROBDEF returns and completed then, before the checks
// Whatever PROBDEF throws ends the run as run_problem_definition tells. Throws RunRejected for
// an entry it had to write and did not, or one that is not finite.
void pose_by_PROBDEF(PosedProblem& problem, const Table<std::int32_t, 1>& MAUX,
                     OutputSink* listing);

// The nonlinear problem that the program poses on the grid of PROBLEM (NONLINEAR_DEFINITION
// with A, B and the sizes of PROBLEM), null for a linear one. Whatever it throws ends the run
// as run_problem_definition tells.
//   problem  in  A, B and shape: the arguments
//   MAUX     in  (1:R) handed on unchanged
std::unique_ptr<NonlinearDefinition> nonlinear_definition(const PosedProblem& problem,
                                                          const Table<std::int32_t, 1>& MAUX);

}  // namespace qiro
