// The global-matrix path: the posed problem as the dense collocation system C1, whose
// unknowns are the initial values and the highest derivative of every unknown at every node,
// solved by LINSOL; the lower derivatives are rebuilt from it through AINT. Its storage grows
// as NT^2 = ((N+1)*R + T)^2 and its work as NT^3.
#pragma once

#include <optional>

#include "base/table.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// Solves the posed problem through C1: creates C1, RHS, AINT, XPOW and YSOL, builds AINT
// (INTMAT) and XPOW, assembles the collocation rows, the right-hand side and the condition
// rows, solves by LINSOL with pivot threshold kPivotThreshold, and rebuilds every derivative
// of every unknown at every node.
//   problem    in/out  A, B, MDL, shape in; tables in, taken over: empty on return
//   clock      in/out  the end of the tables, of the integration matrix, of the assembly, of
//                      the solve and of the recovery, in turn
//   condition  out     the 1-norm condition number of C1, estimated from LINSOL's factors
//                      (linsol_condition), when the system is not singular
// Returns YSOL (1:R, 0:MM, 0:N), YSOL(j,k,l) derivative k of unknown j at node l for
// k = 0..MORD(j); none when LINSOL finds the system singular. Throws RunRejected for a
// condition code outside the format, RunTimeError F6773 when a table cannot be created.
std::optional<Table<double, 3>> solve_by_global_matrix(PosedProblem& problem, StageClock& clock,
                                                       double& condition);

}  // namespace qiro
