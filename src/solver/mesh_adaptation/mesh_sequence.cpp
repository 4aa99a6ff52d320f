/*
 * Connects the mesh adaptation to the collocation solver. The input's equal grid becomes the first
 * mesh, and adapt_mesh gets a callback that poses the problem on whatever mesh it proposes and
 * solves it by the local rules; a separate function words the message for a tolerance left unmet.
 */
#include "solver/mesh_adaptation/mesh_sequence.hpp"

#include <cstdio>
#include <vector>

#include "report/report_layout.hpp"
#include "solver/collocation.hpp"
#include "solver/mesh_adaptation/mesh_posing.hpp"

namespace qiro {

namespace {

// A number with a comma between every three digits: 1,000,001.
std::string with_thousands(std::int64_t number) {
  const std::string digits = std::to_string(number);
  std::string shown;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1000001 gets one at i = 1
    // (six left) and at i = 4 (three left). The test i > 0 keeps 100000 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) shown.push_back(',');
    shown.push_back(digits[i]);
  }
  return shown;
}

}  // namespace

std::optional<AdaptedSolution> solve_on_meshes(const PosedProblem& problem,
                                               const MeshProblem& definition,
                                               const Table<std::int32_t, 1>& MAUX,
                                               std::int32_t MPT, const MeshControl& control,
                                               StageTimes* stage_times) {
  const MeshConditions conditions = conditions_for_meshes(problem);
  const SystemShape& shape = problem.shape;
  std::vector<double> X0;
  for (std::int32_t l = 0; l <= shape.N; ++l) {
    // The same formula and arguments as for the fixed abscissas, so the two agree exactly, as
    // is_fixed and index_of require.
    X0.push_back(node_abscissa(l, shape.N, problem.A, problem.B));
  }
  const MeshSolve solve = [&](const std::vector<double>& X, std::int32_t P, const MeshIterate&,
                              double& condition) {
    PosedProblem on_mesh = pose_on_mesh(problem, conditions, definition, MAUX, X);
    // Replaces the order copied from the input's problem, since adapt_mesh asks for both P and P+2
    // on each mesh.
    on_mesh.rule_order = P;
    return solve_collocation(on_mesh, SolvePath::kLocalRules, stage_times, &condition);
  };
  const std::int32_t P = rule_order_of_solve(problem.MDL, problem.rule_order);
  return adapt_mesh(X0, conditions.fixed_abscissas, {shape.R, shape.MORD, MPT}, P, control,
                    solve);
}

std::string tolerance_not_met(double tolerance, const AdaptedSolution& solution) {
  char text[96];
  std::snprintf(text, sizeof text, "tolerance %g not met: estimated error %.2g with ", tolerance,
                solution.estimated_error);
  return std::string(text)
      .append(with_thousands(static_cast<std::int64_t>(solution.X.size())))
      .append(" nodes");
}

}  // namespace qiro
