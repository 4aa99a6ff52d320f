// The posing of a problem's tables by a problem definition that the caller holds: a nonlinear
// problem's linearisation (problem/linearisation.hpp), its first iterate and the steps of its
// continuation. Nothing here calls PROBDEF or NONLINEAR_DEFINITION, so that a caller without
// a problem routine of its own (the Python module) poses through the same checks as the
// program (problem_posing.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/table.hpp"
#include "problem/linearisation.hpp"
#include "problem/probdef.hpp"
#include "report/record_sink.hpp"
#include "solver/posed_problem.hpp"

namespace qiro {

// Writes the problem tables, PROBDEF's arguments from KEQ on.
using TableWriter = std::function<void(KeqTable&, PeqTable&, FeqTable&, BcodeTable&,
                                       BcoefTable&, BnodeTable&, BvalVector&)>;

// Has WRITE fill the tables of PROBLEM through views that check every index (and mark every
// entry it reaches when LISTING is given), then checks the entries it had to write
// (check_problem_entries).
//   problem  in/out  tables as create_problem preset them, in; as WRITE set them, out
//   listing  out     when given, every entry that WRITE set (problem_listing.hpp), written
//                    right after WRITE returns and completed then, before the checks
//   write    in      the problem definition's call
// Whatever WRITE throws ends the run as run_problem_definition tells. Throws RunRejected for
// an entry it had to write and did not, or one that is not finite.
void pose_tables(PosedProblem& problem, OutputSink* listing, const TableWriter& write);

// Has DEFINITION pose its linearisation at the iterate YSOL into the tables of PROBLEM, as
// pose_tables has any definition pose them: the same views, listing and checks.
//   problem     in/out  tables as create_problem preset them, and X, the nodes of a mesh
//                       (empty: the definition's own grid), in; the linearisation, out
//   definition  in      the nonlinear problem on the grid of PROBLEM
//   YSOL        in      (1:R, 0:MM, 0:N) the iterate
//   listing     out     when given, every entry the definition set
void pose_linearisation(PosedProblem& problem, NonlinearDefinition& definition,
                        const Table<double, 3>& YSOL, OutputSink* listing);

// DEFINITION's first iterate at the nodes X of a mesh (empty: its own grid) into YSOL
// (1:R, 0:MM, 0:N), preset 0; and step S of its continuation. Whatever the definition throws
// ends the run as run_problem_definition tells, naming the unknowns of SHAPE.
void write_first_iterate(const SystemShape& shape, NonlinearDefinition& definition,
                         const std::vector<double>& X, Table<double, 3>& YSOL);
void take_continuation_step(const SystemShape& shape, NonlinearDefinition& definition,
                            std::int32_t S);

}  // namespace qiro
