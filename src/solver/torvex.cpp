#include "solver/torvex.hpp"

#include <optional>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "report/record_writer.hpp"
#include "report/report_layout.hpp"
#include "report/result_csv.hpp"
#include "solver/collocation.hpp"
#include "solver/conditioning.hpp"
#include "solver/error_estimate.hpp"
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
  const RunConditions conditions =
      outputs.estimate != nullptr ? conditions_of(problem) : RunConditions{};
  double condition = 0;
  const std::optional<Table<double, 3>> YSOL =
      solve_collocation(problem, channels.path, channels.stage_times, &condition);
  if (!YSOL) stop_singular(channels);
  const bool ill_conditioned = nearly_singular(condition, channels.path, N);
  if (ill_conditioned && channels.messages != nullptr) {
    channels.messages->write_record(nearly_singular_warning(condition));
  }
  StageClock clock(channels.stage_times);
  write_result_section(channels.report, *YSOL, MORD, R, MM, N, MPT, A, B);
  clock.end_stage(&StageTimes::report);
  // A solution that is not finite from finite data is reported as it is, and the run stops.
  const std::string non_finite = first_non_finite_value(R, N, MORD, *YSOL);
  if (!non_finite.empty()) throw RunRejected(non_finite);
  // The coarser solves come first: a problem that cannot be posed on them stops the run, and
  // a run that stops writes none of the outputs.
  std::vector<EstimateRow> estimate;
  if (outputs.estimate != nullptr) {
    const ProblemOnGrid pose_on = [&](std::int32_t n) {
      // Smaller than the order of the run's own system, so it fits 32 bits.
      const auto nt = static_cast<std::int32_t>((std::int64_t{n} + 1) * R + T);
      return pose_problem(A, B, make_shape(R, MM, n, T, nt, MORD), MAUX, MDL, channels.rule_order,
                          nullptr);
    };
    estimate = estimate_error(problem, conditions, pose_on, channels.path, *YSOL);
    if (ill_conditioned) flag_ill_conditioned(estimate);
    clock.end_stage(&StageTimes::estimate);
  }
  if (outputs.solution != nullptr) {
    write_solution_csv(*outputs.solution, *YSOL, MORD, R, MM, N, A, B);
    outputs.solution->complete();
  }
  if (outputs.estimate != nullptr) {
    write_estimate_csv(*outputs.estimate, estimate);
    outputs.estimate->complete();
  }
  clock.end_stage(&StageTimes::report);
}

}  // namespace qiro
