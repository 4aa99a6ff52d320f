// Newton's method on the discrete system of a solve path: a nonlinear problem in, given by its
// linearisation at any iterate, the solution out, nothing written.
//
// Each iteration poses the linearisation at the iterate u (problem/linearisation.hpp: the
// exact partial derivatives as coefficients, minus the residual as right-hand side), solves it
// on the run's path (solve_collocation) for the correction d, and steps to u + lambda*d. The
// damping factor lambda starts at 1 and is halved while the correction at the new iterate is
// not smaller than (1 - lambda/4) times the one before (a monotonicity test on the scaled
// correction of the next step, which the method computes anyway: an accepted step costs one
// linearisation and one solve), down to kLeastDamping; after an accepted step it doubles
// again, up to 1. The method has converged when the scaled correction is at most the
// tolerance; the last correction is then added in full.
//
// The scaled correction is the largest over the unknowns j, their orders k = 0..MORD(j) and
// the nodes of |d_j^(k)(x(l))| / size_jk, where size_jk is the size of derivative k of unknown
// j at the new iterate carried from every derivative q of the unknown: the largest of
// max|u_j^(q)| * |B - A|^(q - k) (1 where the unknown is zero everywhere).
//
// Every iterate is a function of the collocation space: the first one is made so by a solve
// that keeps the highest derivatives at the nodes and the lower ones at A of the iterate it
// is given, and rebuilds the lower derivatives at the nodes from them as every solve does.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/table.hpp"
#include "solver/core_tables.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// The least damping factor: a step that needs less stops the method.
inline constexpr double kLeastDamping = 1.0 / 1024;

struct NewtonControls {
  double tolerance = 1e-10;           // of the scaled correction (--newton-tol)
  std::int32_t max_iterations = 50;   // linear solves in all, trial steps included (--newton-max)
};

// Poses, into PROBLEM (its tables created and preset as create_problem makes them), the
// linearisation at the iterate YSOL (1:R, 0:MM, 0:N), whose solution is Newton's correction.
// Throws RunRejected when it cannot be posed there (a partial derivative that is not finite).
using LinearisationAt = std::function<void(const Table<double, 3>& YSOL, PosedProblem& problem)>;

// Takes one line of the method's progress, without a line end: one per linear solve,
//   "Newton 3: damping 0.5, correction 2.1e-03 at unknown 1, x = 0.25"
// ending in ", rejected" for a step whose correction did not shrink enough.
using NewtonProgress = std::function<void(const std::string& line)>;

struct NewtonResult {
  Table<double, 3> YSOL;       // (1:R, 0:MM, 0:N) the solution
  std::int32_t iterations = 0; // linear solves of the iteration, trial steps included
  double correction = 0;       // the last scaled correction
  double condition = 0;        // the estimate of the condition number of the last linearisation
};

// The method stopped without a solution: what() says what happened and where,
//   "Newton's method did not converge in 50 iterations: last correction 3.2e-02 at unknown 1,
//    x = 0.5; try a guess or continuation"
// and reached() is the last accepted iterate.
class NewtonFailure : public std::runtime_error {
 public:
  NewtonFailure(const std::string& message, Table<double, 3> reached)
      : std::runtime_error(message), reached_(std::move(reached)) {}
  const Table<double, 3>& reached() const { return reached_; }

 private:
  Table<double, 3> reached_;
};

// Solves the nonlinear problem by Newton's method from FIRST.
//   frame        in  A, B, MDL, shape, rule_order and X (a mesh) of the problem; its tables
//                    are not read
//   linearise    in  the linearisation at an iterate
//   first        in  (1:R, 0:MM, 0:N) the first iterate; only its derivatives MORD(j) at the
//                    nodes and its lower derivatives at A are read
//   path         in  the system every linear solve forms
//   controls     in  tolerance and most iterations
//   progress     in  when given, receives a line per linear solve
//   stage_times  out when given, the times of the solves are added to it
// Throws NewtonFailure when the method does not converge within max_iterations, when the
// damping factor falls below kLeastDamping, when the linearisation at an accepted iterate is
// singular or an iterate is not finite; RunRejected when the linearisation at the first
// iterate cannot be posed; RunTimeError F6773 when a table cannot be created.
NewtonResult solve_by_newton(const PosedProblem& frame, const LinearisationAt& linearise,
                             const Table<double, 3>& first, SolvePath path,
                             const NewtonControls& controls, const NewtonProgress& progress = {},
                             StageTimes* stage_times = nullptr);

}  // namespace qiro
