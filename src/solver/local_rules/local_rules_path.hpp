// The local-rule path: the posed problem as the sparse system of the local rules of the
// integration matrix (local_rule_system.hpp), whose unknowns are every derivative of every
// unknown at every node, solved by sparse LU (sparse_lu.hpp). Neither C1 nor AINT is formed:
// its storage and work grow about as N. The solution is that of the global-matrix path to
// rounding, not bit for bit.
#pragma once

#include <optional>

#include "base/table.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// Solves the posed problem through the local-rule system: assembles it from the problem
// tables, solves it with pivot threshold kPivotThreshold, and takes every derivative of every
// unknown at every node from its solution.
//   problem    in/out  A, B, MDL, shape in; tables in, taken over: empty on return
//   clock      in/out  the end of the assembly, of the solve and of the recovery, in turn
//   condition  out     the sparse solver's estimate of the 1-norm condition number of the
//                      system, rows scaled (solve_sparse_system), when it is not singular
// Returns YSOL (1:R, 0:MM, 0:N), YSOL(j,k,l) derivative k of unknown j at node l for
// k = 0..MORD(j); none when the system is singular. Throws RunRejected for a condition code
// outside the format, RunTimeError F6773 when the system or its factors do not fit in storage.
std::optional<Table<double, 3>> solve_by_local_rules(PosedProblem& problem, StageClock& clock,
                                                     double& condition);

}  // namespace qiro
