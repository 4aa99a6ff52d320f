// The posing of a problem by PROBDEF: the problem definition fills the tables of a posed
// problem, and what it leaves is checked before any solve reads it.
#pragma once

#include <cstdint>

#include "base/table.hpp"
#include "report/record_sink.hpp"
#include "solver/posed_problem.hpp"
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

}  // namespace qiro
