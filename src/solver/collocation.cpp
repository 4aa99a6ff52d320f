#include "solver/collocation.hpp"

#include "base/process_limits.hpp"
#include "solver/global_matrix/global_matrix_path.hpp"
#include "solver/local_rules/local_rules_path.hpp"

namespace qiro {

std::optional<Table<double, 3>> solve_collocation(PosedProblem& problem, SolvePath path,
                                                  StageTimes* stage_times) {
  StageClock clock(stage_times);
  // Threads for the parallel loops of the assembly: the processors free at the start.
  use_free_processors(problem.shape.NT);
  if (path == SolvePath::kLocalRules) return solve_by_local_rules(problem, clock);
  return solve_by_global_matrix(problem, clock);
}

}  // namespace qiro
