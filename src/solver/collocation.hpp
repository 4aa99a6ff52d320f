// The solve of a posed problem by integral collocation: a posed problem in, its solution out,
// nothing written. Every run goes through it (TORVEX, and the coarser solves of the error
// estimate); a caller that poses the problem itself (posed_problem.hpp) or iterates over
// problems posed anew solves each the same way.
//
// Each unknown's highest derivative y_j^(MORD(j)) is the unknown function at the nodes
// x(l) = A + l*(B-A)/N; each lower derivative is the integral of the next higher one by the
// rule MDL plus its value at A. The equations hold at every node, the conditions at the nodes
// their codes name. Two paths form the discrete system, each in a room of its own and entered
// by one routine:
//   SolvePath::kGlobalMatrix  global_matrix/global_matrix_path.hpp: the dense system C1,
//                             solved by LINSOL; the results the report is specified by
//   SolvePath::kLocalRules    local_rules/local_rules_path.hpp: the sparse system of the
//                             local rules, solved by sparse LU; the same solution to
//                             rounding, in storage and time about linear in N
#pragma once

#include <optional>

#include "base/table.hpp"
#include "solver/core_tables.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// Solves the posed problem on the path given.
//   problem      in/out  A, B, MDL, shape in, unchanged; tables in, as posed (by PROBDEF,
//                        pose_by_PROBDEF, or by the caller), taken over by the solve: on
//                        return they are empty, released as soon as the path no longer needs
//                        them
//   path         in      the system the solve forms
//   stage_times  out     when given, the time of each stage up to the recovery (StageTimes)
//                        is added to it
//   condition    out     when given, an estimate of the 1-norm condition number of the system
//                        solved, from its factors: on the global-matrix path of C1
//                        (linsol_condition), on the local-rule path the sparse solver's own,
//                        rows scaled (solve_sparse_system); left unchanged when singular
// Returns YSOL (1:R, 0:MM, 0:N), YSOL(j,k,l) derivative k of unknown j at node l for
// k = 0..MORD(j) (entries above MORD(j) zero); none when the system is singular. The tables
// are read as they are, unchecked (check_problem_entries rejects an entry that is not finite
// beforehand, as pose_by_PROBDEF does). Throws RunRejected for a condition
// code outside the format (condition_code.hpp), RunTimeError F6773 when a table cannot be
// created.
std::optional<Table<double, 3>> solve_collocation(PosedProblem& problem, SolvePath path,
                                                  StageTimes* stage_times = nullptr,
                                                  double* condition = nullptr);

}  // namespace qiro
