#include "solver/torvex.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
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
#include "solver/newton/newton.hpp"
#include "solver/newton/nonlinear_run.hpp"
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
    use_free_processors();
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

// The outputs beside the report of a solved run: the estimate (from the coarser solutions of
// SOLVE_ON), the solution in full precision; the coarser solves come first, so that a problem
// that cannot be solved on them stops the run before any output is written.
void write_outputs(const PosedProblem& problem, const SolutionOnGrid& solve_on,
                   const Table<double, 3>& YSOL, RunChannels& channels, StageClock& clock) {
  const SystemShape& shape = problem.shape;
  const ExtraOutputs& outputs = channels.outputs;
  std::vector<EstimateRow> estimate;
  if (outputs.estimate != nullptr) {
    estimate = estimate_error(problem, solve_on, YSOL);
    clock.end_stage(&StageTimes::estimate);
  }
  if (outputs.solution != nullptr) {
    write_solution_csv(*outputs.solution, YSOL, *shape.MORD, shape.R, shape.MM, shape.N,
                       problem.A, problem.B);
    outputs.solution->complete();
  }
  if (outputs.estimate != nullptr) {
    write_estimate_csv(*outputs.estimate, estimate);
    outputs.estimate->complete();
  }
  clock.end_stage(&StageTimes::report);
}

// The shape of the same problem on n subintervals. Smaller than the order of the run's own
// system, so NT fits 32 bits.
SystemShape shape_on(const SystemShape& shape, std::int32_t n) {
  const auto nt = static_cast<std::int32_t>((std::int64_t{n} + 1) * shape.R + shape.T);
  return make_shape(shape.R, shape.MM, n, shape.T, nt, *shape.MORD);
}

std::string number_text(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The record after the closing line of a nonlinear problem: the iterations and the last
// correction.
std::string newton_record(const ContinuedSolution& solution) {
  const std::string iterations = std::to_string(solution.last.iterations) + " iterations";
  std::string text = "Newton's method converged";
  if (solution.steps > 1) {
    text += " at " + solution.step_text + " in " + iterations + " (" +
            std::to_string(solution.iterations) + " in the " + std::to_string(solution.steps) +
            " steps of the continuation)";
  } else {
    text += " in " + iterations;
  }
  return text + ": last correction " + number_text("%.1e", solution.last.correction);
}

// The nonlinear problem of DEFINITION on the grid of FRAME, solved by Newton's method through
// its continuation; its results, outputs and the record of the method written.
void solve_nonlinear(NonlinearDefinition& definition, const PosedProblem& frame,
                     const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
                     RunChannels& channels) {
  const SystemShape& shape = frame.shape;
  const NonlinearSettings& settings = channels.nonlinear;
  const Table<double, 3> first = first_iterate(definition, frame, settings.guess);
  ContinuedSolution solution;
  try {
    solution = solve_continued(definition, frame, first, channels.path, settings,
                               channels.stage_times);
  } catch (const NewtonFailure& failure) {
    write_results(frame.A, frame.B, shape.R, shape.MM, shape.N, *shape.MORD, MPT,
                  failure.reached(), channels);
    throw RunRejected(failure.what());
  }
  const Table<double, 3>& YSOL = solution.last.YSOL;
  if (channels.outputs.tables != nullptr) {
    PosedProblem listed = create_problem(frame.A, frame.B, frame.MDL, shape);
    pose_linearisation(listed, definition, YSOL, channels.outputs.tables);
  }
  StageClock clock(channels.stage_times);
  write_results(frame.A, frame.B, shape.R, shape.MM, shape.N, *shape.MORD, MPT, YSOL, channels);
  write_list(channels.report, {newton_record(solution)});
  clock.end_stage(&StageTimes::report);
  const std::string non_finite = first_non_finite_value(shape.R, shape.N, *shape.MORD, YSOL);
  if (!non_finite.empty()) throw RunRejected(non_finite);
  const SolutionOnGrid solve_on = [&](std::int32_t n) -> std::optional<Table<double, 3>> {
    const PosedProblem coarser{frame.A, frame.B, frame.MDL, shape_on(shape, n), {}};
    const std::unique_ptr<NonlinearDefinition> on_grid = nonlinear_definition(coarser, MAUX);
    if (!on_grid) throw RunRejected("the problem is not nonlinear on this grid");
    take_continuation_step(*on_grid, on_grid->steps());
    try {
      return solve_by_newton(coarser, linearisation_of(*on_grid),
                             restricted_iterate(YSOL, shape.N, coarser), channels.path,
                             settings.controls)
          .YSOL;
    } catch (const NewtonFailure& failure) {
      throw RunRejected(failure.what());
    }
  };
  write_outputs(frame, solve_on, YSOL, channels, clock);
}

}  // namespace

void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels) {
  StageClock posing(channels.stage_times);
  const SystemShape shape = make_shape(R, MM, N, T, NT, MORD);
  const std::unique_ptr<NonlinearDefinition> nonlinear =
      nonlinear_definition(PosedProblem{A, B, MDL, shape, {}}, MAUX);
  if (nonlinear) {
    solve_nonlinear(*nonlinear, PosedProblem{A, B, MDL, shape, {}}, MAUX, MPT, channels);
    return;
  }
  PosedProblem problem = pose_problem(A, B, shape, MAUX, MDL, channels.outputs.tables);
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
  const SolutionOnGrid solve_on = [&](std::int32_t n) {
    PosedProblem coarser = pose_problem(A, B, shape_on(shape, n), MAUX, MDL, nullptr);
    return solve_collocation(coarser, channels.path);
  };
  write_outputs(problem, solve_on, *YSOL, channels, clock);
}

}  // namespace qiro
