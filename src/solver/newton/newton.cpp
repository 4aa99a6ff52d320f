#include "solver/newton/newton.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/run_end.hpp"
#include "solver/collocation.hpp"

namespace qiro {

namespace {

// A correction and its scaled size, with the unknown and the abscissa of its largest entry.
struct Correction {
  Table<double, 3> d;
  double size = 0;
  std::int32_t unknown = 1;
  double x = 0;
};

// What a linear solve at an iterate gave: the correction, or why there is none.
struct Outcome {
  std::optional<Correction> correction;
  const char* failure = nullptr;  // why there is none
  bool accepted = false;          // the step that reached the iterate is taken
  ProblemTables tables;           // the linearisation it solved
  double condition = 0;           // the estimate of its condition number
};

// A problem of the grid or mesh of FRAME, its tables created and preset (create_problem).
PosedProblem problem_like(const PosedProblem& frame) {
  PosedProblem problem = create_problem(frame.A, frame.B, frame.MDL, frame.shape);
  problem.rule_order = frame.rule_order;
  problem.X = frame.X;
  return problem;
}

// The abscissa of node l of FRAME.
double abscissa_of(const PosedProblem& frame, std::int32_t l) {
  if (!frame.X.empty()) return frame.X[static_cast<std::size_t>(l)];
  return l * ((frame.B - frame.A) / frame.shape.N) + frame.A;
}

std::string number_text(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string correction_text(const Correction& c) {
  return number_text("%.1e", c.size) + " at unknown " + std::to_string(c.unknown) +
         ", x = " + number_text("%.6g", c.x);
}

bool finite_iterate(const SystemShape& shape, const Table<double, 3>& YSOL) {
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    for (std::int32_t k = 0; k <= shape.order(j); ++k) {
      for (std::int32_t l = 0; l <= shape.N; ++l) {
        if (!std::isfinite(YSOL(j, k, l))) return false;
      }
    }
  }
  return true;
}

// The size of derivative k of unknown j at the iterate U + D, carried from every derivative q:
// the largest of max|.^(q)| * LENGTH^(q - k); 1 where the unknown is zero everywhere.
double derivative_size(const Table<double, 3>& U, const Table<double, 3>& D, std::int32_t j,
                       std::int32_t k, std::int32_t m, std::int32_t N, double length) {
  double size = 0;
  for (std::int32_t q = 0; q <= m; ++q) {
    double largest = 0;
    for (std::int32_t l = 0; l <= N; ++l) largest = std::max(largest, std::fabs(U(j, q, l) + D(j, q, l)));
    size = std::max(size, largest * std::pow(length, q - k));
  }
  return size > 0 ? size : 1;
}

// The sizes of every derivative of every unknown at the iterate U + D: SIZE(j,k,0).
Table<double, 3> sizes_at(const Table<double, 3>& U, const Table<double, 3>& D,
                          const PosedProblem& frame) {
  const SystemShape& shape = frame.shape;
  const double length = std::fabs(frame.B - frame.A);
  Table<double, 3> size({Bounds{1, shape.R}, Bounds{0, shape.MM}, Bounds{0, 0}});
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    const std::int32_t m = shape.order(j);
    for (std::int32_t k = 0; k <= m; ++k) size(j, k, 0) = derivative_size(U, D, j, k, m, shape.N, length);
  }
  return size;
}

// The size of the correction C scaled by SIZE (sizes_at), and where it is largest.
void measure(Correction& c, const Table<double, 3>& size, const PosedProblem& frame) {
  const SystemShape& shape = frame.shape;
  c.size = 0;
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    for (std::int32_t k = 0; k <= shape.order(j); ++k) {
      for (std::int32_t l = 0; l <= shape.N; ++l) {
        const double scaled = std::fabs(c.d(j, k, l)) / size(j, k, 0);
        if (scaled > c.size || std::isnan(scaled)) {
          c.size = scaled;
          c.unknown = j;
          c.x = abscissa_of(frame, l);
        }
      }
    }
  }
}

// The correction at the iterate U: the linearisation posed there and solved; its size scaled by
// SIZE where given (the scale of the correction it is compared with), else by the sizes at its
// own full step.
Outcome correction_at(const Table<double, 3>& U, const PosedProblem& frame,
                      const LinearisationAt& linearise, SolvePath path, StageTimes* stage_times,
                      const Table<double, 3>* size) {
  PosedProblem problem = problem_like(frame);
  linearise(U, problem);
  ProblemTables tables = problem.tables;
  double condition = 0;
  std::optional<Table<double, 3>> d = solve_collocation(problem, path, stage_times, &condition);
  if (!d) return {std::nullopt, "the linearisation is singular", false, {}};
  Correction c{std::move(*d)};
  measure(c, size != nullptr ? *size : sizes_at(U, c.d, frame), frame);
  if (!std::isfinite(c.size)) return {std::nullopt, "the correction is not finite", false, {}};
  return {std::move(c), nullptr, false, std::move(tables), condition};
}

// The simplified correction at a trial iterate: the linearisation of the accepted iterate
// (TABLES) with the residual at the trial (the right-hand sides of TRIAL), solved; its size
// scaled by SIZE. None when the system is singular.
std::optional<double> simplified_size(const ProblemTables& tables, const ProblemTables& trial,
                                      const PosedProblem& frame, SolvePath path,
                                      StageTimes* stage_times, const Table<double, 3>& size) {
  PosedProblem problem = problem_like(frame);
  problem.tables = tables;
  problem.tables.FEQ = trial.FEQ;
  problem.tables.BVAL = trial.BVAL;
  std::optional<Table<double, 3>> d = solve_collocation(problem, path, stage_times);
  if (!d) return std::nullopt;
  Correction c{std::move(*d)};
  measure(c, size, frame);
  return c.size;
}

// U + LAMBDA * D on the orders 0..MORD(j) of every unknown.
Table<double, 3> stepped(const Table<double, 3>& U, double lambda, const Table<double, 3>& D,
                         const SystemShape& shape) {
  Table<double, 3> next(U);
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    for (std::int32_t k = 0; k <= shape.order(j); ++k) {
      for (std::int32_t l = 0; l <= shape.N; ++l) next(j, k, l) = U(j, k, l) + lambda * D(j, k, l);
    }
  }
  return next;
}

// The iterate of the collocation space nearest FIRST: the linear problem y_j^(MORD(j)) = the
// highest derivative of FIRST at every node, y_j^(d)(A) = its lower derivatives at A.
Table<double, 3> collocation_iterate(const Table<double, 3>& first, const PosedProblem& frame,
                                     SolvePath path, StageTimes* stage_times) {
  const SystemShape& shape = frame.shape;
  PosedProblem problem = problem_like(frame);
  ProblemTables& t = problem.tables;
  std::int32_t c = 0;
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    const std::int32_t m = shape.order(j);
    t.KEQ(j, j, m) = 1;
    for (std::int32_t l = 0; l <= shape.N; ++l) {
      t.PEQ(j, j, m, l) = 1;
      t.FEQ(j, l) = first(j, m, l);
    }
    for (std::int32_t d = 0; d < m; ++d) {
      ++c;
      // The code 0.d8888888: order d alone, at the node BNODE(c,j) = 0, which is A.
      t.BCODE(c, j) = 0.1 * d + 0.08888888;
      t.BCOEF(c, j, d) = 1;
      t.BVAL(c) = first(j, d, 0);
    }
  }
  std::optional<Table<double, 3>> iterate = solve_collocation(problem, path, stage_times);
  if (!iterate) throw NewtonFailure("Newton's method cannot start: the first iterate is not a function of the grid", first);
  return std::move(*iterate);
}

class NewtonIteration {
 public:
  NewtonIteration(const PosedProblem& frame, const LinearisationAt& linearise, SolvePath path,
                  const NewtonControls& controls, const NewtonProgress& progress,
                  StageTimes* stage_times)
      : frame_(frame), linearise_(linearise), path_(path), controls_(controls),
        progress_(progress), stage_times_(stage_times) {}

  NewtonResult solve(const Table<double, 3>& first);

 private:
  Outcome solve_at(const Table<double, 3>& U, double lambda);
  [[noreturn]] void fail(const std::string& what, const Table<double, 3>& reached) const;
  void tell(const std::string& line) const {
    if (progress_) progress_(line);
  }

  const PosedProblem& frame_;
  const LinearisationAt& linearise_;
  SolvePath path_;
  const NewtonControls& controls_;
  const NewtonProgress& progress_;
  StageTimes* stage_times_;
  std::int32_t iterations_ = 0;
  std::optional<Correction> last_;  // the correction at the last accepted iterate
  Table<double, 3> last_scale_;      // the sizes it is measured by
  ProblemTables last_tables_;        // the linearisation it solves
  double last_condition_ = 0;        // the estimate of its condition number
};

// One linear solve at the iterate U, reached with the damping factor LAMBDA; its line told.
Outcome NewtonIteration::solve_at(const Table<double, 3>& U, double lambda) {
  ++iterations_;
  Outcome outcome;
  if (!finite_iterate(frame_.shape, U)) {
    outcome.failure = "the iterate is not finite";
  } else if (!last_) {
    outcome = correction_at(U, frame_, linearise_, path_, stage_times_, nullptr);
  } else {
    try {
      // Measured in the scale of the correction it is compared with.
      outcome = correction_at(U, frame_, linearise_, path_, stage_times_, &last_scale_);
    } catch (const RunRejected&) {
      // A linearisation that is not finite at a trial step (exp of a large iterate) is a
      // step too long.
      outcome.failure = "the linearisation is not finite";
    }
  }
  std::string line = "Newton " + std::to_string(iterations_) + ": damping " +
                     number_text("%.6g", lambda) + ", ";
  line += outcome.correction ? "correction " + correction_text(*outcome.correction)
                             : std::string(outcome.failure);
  outcome.accepted = outcome.correction &&
                     (!last_ || outcome.correction->size <= controls_.tolerance ||
                      outcome.correction->size <= (1 - lambda / 4) * last_->size);
  if (outcome.correction && !outcome.accepted) {
    // The Newton correction did not shrink enough: the test on the simplified correction
    // decides, the one that the theory of the damped method bounds.
    const std::optional<double> simplified = simplified_size(
        last_tables_, outcome.tables, frame_, path_, stage_times_, last_scale_);
    outcome.accepted = simplified && *simplified <= (1 - lambda / 4) * last_->size;
    line += ", simplified correction " +
            (simplified ? number_text("%.1e", *simplified) : std::string("singular"));
  }
  tell(outcome.accepted || !last_ ? line : line + ", rejected");
  return outcome;
}

void NewtonIteration::fail(const std::string& what, const Table<double, 3>& reached) const {
  throw NewtonFailure("Newton's method " + what + ": last correction " + correction_text(*last_) +
                          "; try a guess or continuation",
                      reached);
}

NewtonResult NewtonIteration::solve(const Table<double, 3>& first) {
  const SystemShape& shape = frame_.shape;
  if (!finite_iterate(shape, first)) throw NewtonFailure("Newton's method cannot start: the first iterate is not finite", first);
  Table<double, 3> U = collocation_iterate(first, frame_, path_, stage_times_);
  Outcome start = solve_at(U, 1);
  if (!start.correction) {
    throw NewtonFailure("Newton's method stopped at its first iterate: " +
                            std::string(start.failure) + "; try a guess or continuation",
                        U);
  }
  last_ = std::move(start.correction);
  last_tables_ = std::move(start.tables);
  last_condition_ = start.condition;
  last_scale_ = sizes_at(U, last_->d, frame_);
  double lambda = 1;
  for (;;) {
    if (last_->size <= controls_.tolerance) {
      return {stepped(U, 1, last_->d, shape), iterations_, last_->size, last_condition_};
    }
    if (iterations_ >= controls_.max_iterations) {
      fail("did not converge in " + std::to_string(iterations_) + " iterations", U);
    }
    for (;;) {
      Table<double, 3> trial = stepped(U, lambda, last_->d, shape);
      Outcome next = solve_at(trial, lambda);
      if (next.accepted) {
        U = std::move(trial);
        last_ = std::move(next.correction);
        last_tables_ = std::move(next.tables);
        last_condition_ = next.condition;
        // From now on in the scale of its own full step.
        last_scale_ = sizes_at(U, last_->d, frame_);
        measure(*last_, last_scale_, frame_);
        lambda = std::min(1.0, 2 * lambda);
        break;
      }
      lambda /= 2;
      if (lambda < kLeastDamping) {
        fail("did not converge: the damping factor fell below 1/1024 at iteration " +
                 std::to_string(iterations_),
             U);
      }
      if (iterations_ >= controls_.max_iterations) {
        fail("did not converge in " + std::to_string(iterations_) + " iterations", U);
      }
    }
  }
}

}  // namespace

NewtonResult solve_by_newton(const PosedProblem& frame, const LinearisationAt& linearise,
                             const Table<double, 3>& first, SolvePath path,
                             const NewtonControls& controls, const NewtonProgress& progress,
                             StageTimes* stage_times) {
  return NewtonIteration(frame, linearise, path, controls, progress, stage_times).solve(first);
}

}  // namespace qiro
