/*
 * Runs one solve from start to finish: thread count first, then the chosen path, whose result is
 * returned as it comes.
 */
#include "solver/collocation.hpp"

#include "base/process_limits.hpp"
#include "solver/global_matrix/global_matrix_path.hpp"
#include "solver/local_rules/local_rules_path.hpp"

namespace qiro {

std::optional<Table<double, 3>> solve_collocation(PosedProblem& problem, SolvePath path,
                                                  StageTimes* stage_times, double* condition) {
  StageClock clock(stage_times);
  // Threads for the parallel loops of the assembly: the processors free at the start.
  use_free_processors(problem.shape.NT);
  // Both paths receive this local by reference, so they need no test for a caller that wants no
  // condition number.
  double estimate = 0;
  std::optional<Table<double, 3>> YSOL = path == SolvePath::kLocalRules
                                             ? solve_by_local_rules(problem, clock, estimate)
                                             : solve_by_global_matrix(problem, clock, estimate);
  if (condition != nullptr) *condition = estimate;
  return YSOL;
}

}  // namespace qiro
