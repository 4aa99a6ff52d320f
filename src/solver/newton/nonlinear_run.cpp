/*
 * Builds the tables of values that Newton's method starts from and runs the method through the
 * steps of a continuation. A starting table comes from a stored solution, checked against the run
 * and interpolated to its nodes, from the definition itself, or from a finer grid by picking
 * nodes. solve_continued then passes one table along: each step starts from the solution of the
 * step before. The definition is shared, mutable state: the linearisation refers to it, so a step
 * must be set in it before the solve of that step.
 */
#include "solver/newton/nonlinear_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/run_end.hpp"
#include "kernels/hermite_interpolation.hpp"
#include "report/report_layout.hpp"
#include "solver/linearisation_posing.hpp"

namespace qiro {

namespace {

std::string shown(double value) {
  char text[40];
  // Ten significant digits with sign and exponent take fewer than 20 characters, so the text fits
  // the buffer.
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Fails unless GUESS holds the unknowns and orders of the run on its interval.
void check_guess(const SolutionOnNodes& guess, const PosedProblem& frame) {
  const SystemShape& shape = frame.shape;
  const std::string prefix = "--guess: ";
  // The count is compared first because the loop below reads MORD up to index R - 1.
  if (static_cast<std::int32_t>(guess.MORD.size()) != shape.R) {
    throw RunRejected(prefix + "the file holds " + std::to_string(guess.MORD.size()) +
                      " unknowns, the run has R = " + std::to_string(shape.R));
  }
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    const std::int32_t m = guess.MORD[static_cast<std::size_t>(j - 1)];
    if (m != shape.order(j)) {
      throw RunRejected(prefix + "unknown " + std::to_string(j) + " has the order " +
                        std::to_string(m) + " in the file, " + std::to_string(shape.order(j)) +
                        " in the run");
    }
  }
  // Relative to the length of the interval, whichever way it runs: from 0 to 2 an end may be off
  // by 2e-9.
  const double tolerance = 1e-9 * std::fabs(frame.B - frame.A);
  // The size test comes first, since front() and back() need a node to read; an interpolation
  // needs two.
  if (guess.x.size() < 2 || std::fabs(guess.x.front() - frame.A) > tolerance ||
      std::fabs(guess.x.back() - frame.B) > tolerance) {
    throw RunRejected(prefix + "the file's nodes run from " +
                      (guess.x.empty() ? "nowhere" : shown(guess.x.front()) + " to " +
                                                         shown(guess.x.back())) +
                      ", the run's interval from " + shown(frame.A) + " to " + shown(frame.B));
  }
}

// The abscissa of node l of FRAME: of its mesh, or of its N equal subintervals.
double abscissa_of(const PosedProblem& frame, std::int32_t l) {
  if (!frame.X.empty()) return frame.X[static_cast<std::size_t>(l)];
  return node_abscissa(l, frame.shape.N, frame.A, frame.B);
}

}  // namespace

Table<double, 3> carried_to(const std::vector<double>& nodes, const Table<double, 3>& Y,
                            const PosedProblem& frame) {
  const SystemShape& shape = frame.shape;
  Table<double, 3> YSOL({Bounds{1, shape.R}, Bounds{0, shape.MM}, Bounds{0, shape.N}});
  // The nodes may descend, when B lies below A; std::clamp needs its lower bound first.
  const double low = std::min(nodes.front(), nodes.back());
  const double high = std::max(nodes.front(), nodes.back());
  // One buffer serves every call; its entry k is read as derivative k.
  std::vector<double> D;
  for (std::int32_t l = 0; l <= shape.N; ++l) {
    // The ends agree to rounding: a point just outside is the end itself.
    const double x = std::clamp(abscissa_of(frame, l), low, high);
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      interpolate_derivatives(nodes, Y, j, shape.order(j), x, D);
      // Only orders up to the unknown's own are written; those above it, up to MM, keep what the
      // table was created with.
      for (std::int32_t k = 0; k <= shape.order(j); ++k) {
        YSOL(j, k, l) = D[static_cast<std::size_t>(k)];
      }
    }
  }
  return YSOL;
}

Table<double, 3> first_iterate(NonlinearDefinition& definition, const PosedProblem& frame,
                               const SolutionOnNodes* guess) {
  if (guess != nullptr) {
    // The check must precede the interpolation, which takes the unknowns and orders of the run for
    // those of the guess.
    check_guess(*guess, frame);
    return carried_to(guess->x, guess->Y, frame);
  }
  const SystemShape& shape = frame.shape;
  Table<double, 3> YSOL({Bounds{1, shape.R}, Bounds{0, shape.MM}, Bounds{0, shape.N}});
  write_first_iterate(shape, definition, frame.X, YSOL);
  return YSOL;
}

Table<double, 3> restricted_iterate(const Table<double, 3>& fine, std::int32_t N,
                                    const PosedProblem& frame) {
  const SystemShape& shape = frame.shape;
  // With N = 1000 and a frame of 250 subintervals the step is 4: node 3 takes fine node 12 and
  // node 250 takes fine node 1000. The division must be exact, or the nodes picked would lie at
  // other abscissae.
  const std::int32_t step = N / shape.N;
  Table<double, 3> YSOL({Bounds{1, shape.R}, Bounds{0, shape.MM}, Bounds{0, shape.N}});
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    for (std::int32_t k = 0; k <= shape.order(j); ++k) {
      for (std::int32_t l = 0; l <= shape.N; ++l) YSOL(j, k, l) = fine(j, k, step * l);
    }
  }
  return YSOL;
}

NewtonProgress progress_of(const NonlinearSettings& settings) {
  // An empty function tests false, which is how callers know to skip the lines.
  if (settings.progress == nullptr) return {};
  // SETTINGS is held by reference and must outlive the returned function.
  return [&settings](const std::string& line) { settings.progress->write_record(line); };
}

LinearisationAt linearisation_of(NonlinearDefinition& definition) {
  // Held by reference, so a function made once follows the definition from one continuation step
  // to the next; the definition must outlive it.
  return [&definition](const Table<double, 3>& YSOL, PosedProblem& problem) {
    pose_linearisation(problem, definition, YSOL, nullptr);
  };
}

ContinuedSolution solve_continued(NonlinearDefinition& definition, const PosedProblem& frame,
                                  const Table<double, 3>& first, SolvePath path,
                                  const NonlinearSettings& settings, StageTimes* stage_times) {
  const NewtonProgress progress = progress_of(settings);
  const LinearisationAt linearise = linearisation_of(definition);
  ContinuedSolution solution;
  solution.steps = definition.steps();
  Table<double, 3> start = first;
  for (std::int32_t S = 1; S <= solution.steps; ++S) {
    // Set before the text is asked for and before the solve, as both refer to step S.
    take_continuation_step(frame.shape, definition, S);
    solution.step_text = definition.step_text(S);
    if (solution.steps > 1 && progress) {
      progress("continuation " + std::to_string(S) + " of " + std::to_string(solution.steps) +
               ": " + solution.step_text);
    }
    try {
      solution.last =
          solve_by_newton(frame, linearise, start, path, settings.controls, progress, stage_times);
    } catch (const NewtonFailure& failure) {
      // Without a continuation there is no step to name, so the failure passes on unchanged.
      if (solution.steps == 1) throw;
      throw NewtonFailure(solution.step_text + " (continuation " + std::to_string(S) + " of " +
                              std::to_string(solution.steps) + "): " + failure.what(),
                          failure.reached());
    }
    solution.iterations += solution.last.iterations;
    // Copied, not moved: the solution of the last step is also part of the result.
    start = solution.last.YSOL;
  }
  return solution;
}

}  // namespace qiro
