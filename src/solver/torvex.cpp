#include "solver/torvex.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "report/full_precision.hpp"
#include "report/record_writer.hpp"
#include "report/report_layout.hpp"
#include "report/result_csv.hpp"
#include "solver/collocation.hpp"
#include "solver/conditioning.hpp"
#include "solver/error_estimate.hpp"
#include "solver/mesh_adaptation/mesh_posing.hpp"
#include "solver/mesh_adaptation/mesh_sequence.hpp"
#include "solver/posed_problem.hpp"
#include "solver/problem_posing.hpp"
#include "solver/result_section.hpp"

namespace qiro {

namespace {

// The problem that PROBDEF poses on N subintervals, its tables checked; LISTING, when given,
// receives the listing of the entries it set.
PosedProblem pose_problem(const double& A, const double& B, const SystemShape& shape,
                          const Table<std::int32_t, 1>& MAUX, const std::int32_t& MDL,
                          std::int32_t rule_order, OutputSink* listing) {
  PosedProblem problem = create_problem(A, B, MDL, shape);
  problem.rule_order = rule_order;
  pose_by_PROBDEF(problem, MAUX, listing);
  return problem;
}

// Writes the message of a singular system to the report, the console and the messages, and
// ends the run.
[[noreturn]] void stop_singular(RunChannels& channels) {
  write_list(channels.report, {kSingularMessage});
  write_list(channels.console, {kSingularMessage});
  if (channels.messages != nullptr) channels.messages->write_record(kSingularMessage);
  throw RunStopped{2};
}

// The abscissas of the points of OUTPUTS.points: the points given, or the count of them
// equally spaced from A to B. Throws RunRejected for a point outside [A, B], before any solve.
std::vector<double> points_of(const ExtraOutputs& outputs, const double& A, const double& B) {
  if (outputs.point_count == 0) {
    const double low = std::min(A, B);
    const double high = std::max(A, B);
    for (std::size_t p = 0; p < outputs.point_abscissas.size(); ++p) {
      const double x = outputs.point_abscissas[p];
      if (x >= low && x <= high) continue;
      throw RunRejected(" the point " + full_precision(x) +
                        " of the points file lies outside the interval from A to B");
    }
    return outputs.point_abscissas;
  }
  std::vector<double> points;
  const std::int32_t last = outputs.point_count - 1;
  for (std::int32_t p = 0; p <= last; ++p) points.push_back(node_abscissa(p, last, A, B));
  return points;
}

// What the solve of a run gives: the solution, on the input's grid or on a mesh of its own,
// and what the outputs need of it.
struct RunSolution {
  Table<double, 3> YSOL;
  double condition = 0;
  std::optional<AdaptedSolution> adapted;  // on meshes of its own: the last, without YSOL

  std::int32_t N(std::int32_t input_N) const {
    return adapted ? static_cast<std::int32_t>(adapted->X.size() - 1) : input_N;
  }
  const std::vector<double>* X() const { return adapted ? &adapted->X : nullptr; }
};

// The solve on meshes of their own from the input's grid, for the tolerance of CHANNELS.
std::optional<RunSolution> solve_on_own_meshes(const PosedProblem& problem,
                                               const Table<std::int32_t, 1>& MAUX,
                                               const std::int32_t& MPT, RunChannels& channels) {
  if (!problem_has_meshes()) {
    throw RunRejected(" --tolerance needs a problem that can be posed on any mesh, as a "
                      "problem file of qiro-expr is; this problem definition poses equal "
                      "subintervals only");
  }
  std::optional<AdaptedSolution> adapted = solve_on_meshes(
      problem, *mesh_problem(), MAUX, MPT, channels.mesh, channels.stage_times);
  if (!adapted) return std::nullopt;
  RunSolution solution{std::move(adapted->YSOL), adapted->condition, std::move(adapted)};
  return solution;
}

// The solve on the input's grid, on the path of CHANNELS.
std::optional<RunSolution> solve_on_grid(PosedProblem& problem, RunChannels& channels) {
  double condition = 0;
  std::optional<Table<double, 3>> YSOL =
      solve_collocation(problem, channels.path, channels.stage_times, &condition);
  if (!YSOL) return std::nullopt;
  return RunSolution{std::move(*YSOL), condition, std::nullopt};
}

}  // namespace

void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels) {
  StageClock posing(channels.stage_times);
  PosedProblem problem =
      pose_problem(A, B, make_shape(R, MM, N, T, NT, MORD), MAUX, MDL,
                   channels.rule_order, channels.outputs.tables);
  posing.end_stage(&StageTimes::assembly);
  const ExtraOutputs& outputs = channels.outputs;
  const std::vector<double> points =
      outputs.points != nullptr ? points_of(outputs, A, B) : std::vector<double>{};
  const bool on_meshes = channels.mesh.tolerance > 0;
  const RunConditions conditions =
      outputs.estimate != nullptr && !on_meshes ? conditions_of(problem) : RunConditions{};
  const std::optional<RunSolution> solution = on_meshes
                                                  ? solve_on_own_meshes(problem, MAUX, MPT, channels)
                                                  : solve_on_grid(problem, channels);
  if (!solution) stop_singular(channels);
  const Table<double, 3>& YSOL = solution->YSOL;
  const std::int32_t NS = solution->N(N);
  const bool ill_conditioned =
      nearly_singular(solution->condition, channels.path,
                      on_meshes ? mesh_equivalent_N(*solution->X()) : static_cast<double>(NS));
  if (ill_conditioned && channels.messages != nullptr) {
    channels.messages->write_record(nearly_singular_warning(solution->condition));
  }
  StageClock clock(channels.stage_times);
  write_result_section(channels.report, YSOL, MORD, R, MM, NS, MPT, A, B, solution->X());
  clock.end_stage(&StageTimes::report);
  // A solution that is not finite from finite data is reported as it is, and the run stops.
  const std::string non_finite = first_non_finite_value(R, NS, MORD, YSOL);
  if (!non_finite.empty()) throw RunRejected(non_finite);
  // The coarser solves come first: a problem that cannot be posed on them stops the run, and
  // a run that stops writes none of the outputs.
  std::vector<EstimateRow> estimate;
  if (outputs.estimate != nullptr && on_meshes) estimate = solution->adapted->estimate;
  if (outputs.estimate != nullptr && !on_meshes) {
    const ProblemOnGrid pose_on = [&](std::int32_t n) {
      // Smaller than the order of the run's own system, so it fits 32 bits.
      const auto nt = static_cast<std::int32_t>((std::int64_t{n} + 1) * R + T);
      return pose_problem(A, B, make_shape(R, MM, n, T, nt, MORD), MAUX, MDL, channels.rule_order,
                          nullptr);
    };
    estimate = estimate_error(problem, conditions, pose_on, channels.path, YSOL);
    clock.end_stage(&StageTimes::estimate);
  }
  if (ill_conditioned) flag_ill_conditioned(estimate);
  if (outputs.solution != nullptr) {
    write_solution_csv(*outputs.solution, YSOL, MORD, R, MM, NS, A, B, solution->X());
    outputs.solution->complete();
  }
  if (outputs.estimate != nullptr) {
    write_estimate_csv(*outputs.estimate, estimate);
    outputs.estimate->complete();
  }
  if (outputs.points != nullptr) {
    write_points_csv(*outputs.points, points, YSOL, MORD, R, MM, NS, A, B, solution->X());
    outputs.points->complete();
  }
  clock.end_stage(&StageTimes::report);
  if (on_meshes && !solution->adapted->met) {
    const std::string text = tolerance_not_met(channels.mesh.tolerance, *solution->adapted);
    write_list(channels.report, {text});
    if (channels.messages != nullptr) channels.messages->write_record(text);
    throw RunStopped{2};
  }
}

}  // namespace qiro
