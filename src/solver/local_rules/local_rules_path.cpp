/*
 * Runs one solve as a chain: the problem's tables move into local ones, are assembled into a
 * sparse system, and its solution x is unpacked into YSOL, the clock closing each stage in turn.
 */
#include "solver/local_rules/local_rules_path.hpp"

#include <utility>
#include <vector>

#include "solver/local_rules/local_rule_system.hpp"
#include "solver/local_rules/sparse_lu.hpp"

namespace qiro {

std::optional<Table<double, 3>> solve_by_local_rules(PosedProblem& problem, StageClock& clock,
                                                     double& condition) {
  const SystemShape& shape = problem.shape;
  CoreTables tables =
      create_solve_tables(shape, std::exchange(problem.tables, {}), SolvePath::kLocalRules);
  // Declared outside the block so that it outlives the matrix, whose storage is released before
  // the recovery; that step reads only x and the shape.
  std::vector<double> x;
  {
    const SparseSystem system = assemble_local_rule_system(
        shape, tables, rule_order_of_solve(problem.MDL, problem.rule_order),
        (problem.B - problem.A) / shape.N, problem.X);
    clock.end_stage(&StageTimes::assembly);
    const bool solved = solve_sparse_system(system, kPivotThreshold, x, condition);
    clock.end_stage(&StageTimes::solve);
    // The recovery stage is never ended on this path, and the problem's tables are already given
    // up.
    if (!solved) return std::nullopt;
  }
  take_derivatives(shape, x, tables);
  clock.end_stage(&StageTimes::recovery);
  // A member of a local object is not moved implicitly; a plain return would copy the whole table.
  return std::move(tables.YSOL);
}

}  // namespace qiro
