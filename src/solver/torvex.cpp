#include "solver/torvex.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "base/process_limits.hpp"
#include "report/record_writer.hpp"
#include "report/report_layout.hpp"
#include "report/result_csv.hpp"
#include "solver/collocation.hpp"
#include "solver/error_estimate.hpp"
#include "solver/posed_problem.hpp"
#include "solver/problem_posing.hpp"

namespace qiro {

namespace {

// The problem that PROBDEF poses on N subintervals, its tables checked; LISTING, when given,
// receives the listing of the entries it set.
PosedProblem pose_problem(const double& A, const double& B, const SystemShape& shape,
                          const Table<std::int32_t, 1>& MAUX, const std::int32_t& MDL,
                          OutputSink* listing) {
  PosedProblem problem = create_problem(A, B, MDL, shape);
  pose_by_PROBDEF(problem, MAUX, listing);
  return problem;
}

// Writes the message of a singular system to the report and the console, and ends the run.
[[noreturn]] void stop_singular(RunChannels& channels) {
  write_list(channels.report, {kSingularMessage});
  write_list(channels.console, {kSingularMessage});
  throw RunStopped{2};
}

void write_results(const double& A, const double& B, const std::int32_t& R,
                   const std::int32_t& MM, const std::int32_t& N,
                   const Table<std::int32_t, 1>& MORD, const std::int32_t& MPT,
                   const Table<double, 3>& YSOL, RunChannels& channels) {
  write_solved_record(channels.report);
  if (MPT >= 0) {
    write_result_banner(channels.report);
    // The team that renders the rows of the tables: the processors free now.
    use_free_processors(std::int64_t{N} + 1);
    for (std::int32_t j = 1; j <= R; ++j) {
      const std::int32_t LEVEL = std::min(MORD(j), MPT);
      if (LEVEL >= 0) PRTSOL(channels.report, YSOL, j, N, LEVEL, A, B, MM, R);
    }
  }
  write_closing_line(channels.report);
}

// The text that names the first value of the solution that is not finite, in the order of
// the report: unknown by unknown, derivative by derivative from 0, node by node; empty when
// every value is finite.
std::string first_non_finite_value(const std::int32_t& R, const std::int32_t& N,
                                   const Table<std::int32_t, 1>& MORD,
                                   const Table<double, 3>& YSOL) {
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::int32_t k = 0; k <= MORD(j); ++k) {
      for (std::int32_t l = 0; l <= N; ++l) {
        const double y = YSOL(j, k, l);
        if (std::isfinite(y)) continue;
        return "unknown " + std::to_string(j) + " is not finite: its derivative " +
               std::to_string(k) + (std::isinf(y) ? " is infinite" : " is not a number") +
               " at node " + std::to_string(l);
      }
    }
  }
  return "";
}

}  // namespace

void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels) {
  StageClock posing(channels.stage_times);
  PosedProblem problem =
      pose_problem(A, B, make_shape(R, MM, N, T, NT, MORD), MAUX, MDL, channels.outputs.tables);
  posing.end_stage(&StageTimes::assembly);
  const std::optional<Table<double, 3>> YSOL =
      solve_collocation(problem, channels.path, channels.stage_times);
  if (!YSOL) stop_singular(channels);
  StageClock clock(channels.stage_times);
  write_results(A, B, R, MM, N, MORD, MPT, *YSOL, channels);
  clock.end_stage(&StageTimes::report);
  // A solution that is not finite from finite data is reported as it is, and the run stops.
  const std::string non_finite = first_non_finite_value(R, N, MORD, *YSOL);
  if (!non_finite.empty()) throw RunRejected(non_finite);
  // The coarser solves come first: a problem that cannot be posed on them stops the run, and
  // a run that stops writes none of the outputs.
  const ExtraOutputs& outputs = channels.outputs;
  std::vector<EstimateRow> estimate;
  if (outputs.estimate != nullptr) {
    const ProblemOnGrid pose_on = [&](std::int32_t n) {
      // Smaller than the order of the run's own system, so it fits 32 bits.
      const auto nt = static_cast<std::int32_t>((std::int64_t{n} + 1) * R + T);
      return pose_problem(A, B, make_shape(R, MM, n, T, nt, MORD), MAUX, MDL, nullptr);
    };
    estimate = estimate_error(problem, pose_on, channels.path, *YSOL);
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
