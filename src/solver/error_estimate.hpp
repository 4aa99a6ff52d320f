// The estimate of the discretisation error of a solution, from solves of the same problem on
// coarser grids: what --estimate writes.
//
// Richardson's principle: where the error of the rule falls as H^p (p = 2 for the trapezoidal
// rule, MDL 1; p = 4 for the cubic rule, MDL 2; p = P for the local rules of order P), the solution on N subintervals and the one on
// N/2 differ at their common nodes by about (2^p - 1) times the error of the first, so
//   estimated error = max over the common nodes |y(N) - y(N/2)| / (2^p - 1).
// A third solve on N/4 gives the order at which the differences actually fall,
//   observed order = log2( max |y(N/2) - y(N/4)| / max |y(N) - y(N/2)| )
// over the nodes common to all three grids; where it is far from p the grid is too coarse for
// the estimate to be trusted. The coarser solves go through the same steps as the run's own
// (solve_collocation) and write nothing.
//
// A condition's point is the abscissa the run's own grid gives it: on the coarser grids the
// condition is held at the same abscissa (node s of the run's grid is node s/2 of N/2, s/4 of
// N/4), whatever node the problem definition names there; where a coarser grid has no node at
// that abscissa, the estimate says so. The problem definition's coefficients must follow the
// nodes x(l) = A + l*(B-A)/N.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/table.hpp"
#include "report/result_csv.hpp"
#include "solver/core_tables.hpp"
#include "solver/posed_problem.hpp"

namespace qiro {

// The nodes of the run's own conditions: BCODE (1:T, 1:R) and BNODE (1:T, 1:100) as the
// problem definition left them on the run's grid, kept before its solve takes the tables over.
struct RunConditions {
  Table<double, 2> BCODE;
  Table<std::int32_t, 2> BNODE;
};

// The conditions of PROBLEM as its definition posed them, taken before its solve takes its
// tables over.
RunConditions conditions_of(const PosedProblem& problem);

// Flags every row of ESTIMATE ill-conditioned: the estimate of a nearly singular system
// (conditioning.hpp) measures noise.
void flag_ill_conditioned(std::vector<EstimateRow>& estimate);

// Poses the problem whose error is estimated on N subintervals, as it was posed on the run's
// own grid (by PROBDEF in a run); throws RunRejected when it cannot be posed there.
using ProblemOnGrid = std::function<PosedProblem(std::int32_t N)>;

// Solves the problem whose error is estimated on N subintervals (by Newton's method for a
// nonlinear problem); none when its system is singular, RunRejected when it cannot be posed or
// solved there.
using SolutionOnGrid = std::function<std::optional<Table<double, 3>>(std::int32_t N)>;

// Estimates the error of YSOL for every derivative k = 0..MORD(j) of every unknown j, in that
// order (unknowns outermost). The flag of a row is empty where the estimate can be trusted,
// otherwise one word:
//   coarse     the observed order lies outside p - 0.3 .. p + 0.3 (MDL 1) or p - 0.8 .. p + 0.5
//              (MDL 2), for this derivative or another of the same unknown
//   condition c off grid
//              the point of condition c is no node of N/2 (no estimate) or of N/4 (no order)
//   unchecked  no third level to measure the order (N/2 odd, N/4 below the rule's least N,
//              the problem singular or not posed at N/4), or differences there that are mere
//              rounding while those at N/2 are not
//   odd        N is odd: no coarser grid shares its nodes, no estimate
//   small      N/2 is below the least N of the rule, its order less one (1 for MDL 1, 3 for
//              MDL 2, P-1 for the local rules of order P), no estimate
//   singular   the system at N/2 is singular, no estimate
//   nonfinite  a value is not finite, no estimate
// Where the differences at N/2 are no larger than the rounding of the solution (a problem that
// the rule solves exactly), the estimate is given without an observed order and without a
// flag: the error is rounding.
//   problem     in  the problem YSOL solves: A, B, MDL and shape are read, its tables are not
//   conditions  in  the nodes of its conditions on the run's grid
//   pose_on     in  poses the same problem on the coarser grids N/2 and N/4
//   path        in  the system the coarser solves form, as the run's own solve
//   YSOL        in  (1:R, 0:MM, 0:N) the solution on N subintervals
// Throws RunRejected, naming the coarser grid, when the problem cannot be posed or solved at
// N/2; RunTimeError F6773 when the tables of a coarser solve cannot be created.
std::vector<EstimateRow> estimate_error(const PosedProblem& problem,
                                        const RunConditions& conditions,
                                        const ProblemOnGrid& pose_on, SolvePath path,
                                        const Table<double, 3>& YSOL);

// The same, the coarser solutions made by SOLVE_ON (on N/2 and N/4 subintervals, each with
// its conditions at the abscissas of the run's own).
std::vector<EstimateRow> estimate_error(const PosedProblem& problem,
                                        const RunConditions& conditions,
                                        const SolutionOnGrid& solve_on,
                                        const Table<double, 3>& YSOL);

}  // namespace qiro
