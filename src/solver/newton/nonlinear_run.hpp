// The steps of a run of a nonlinear problem (problem/linearisation.hpp) that surround Newton's
// method: the first iterate (the problem's guess, or a solution written before and read back),
// the continuation from step to step, and the first iterates of the coarser grids of the
// error estimate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/table.hpp"
#include "problem/linearisation.hpp"
#include "report/record_sink.hpp"
#include "solver/core_tables.hpp"
#include "solver/newton/newton.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// A solution at nodes of its own on the run's interval, as --csv writes it: the first
// iterate of --guess.
struct SolutionOnNodes {
  std::vector<double> x;            // the abscissae, x[0] = A, x.back() = B, in order
  std::vector<std::int32_t> MORD;   // MORD[j - 1]: the highest order of unknown j
  Table<double, 3> Y;               // (1:R, 0:MM, 0:n) derivative k of unknown j at node m
};

// How a run solves a nonlinear problem.
struct NonlinearSettings {
  NewtonControls controls{};
  const SolutionOnNodes* guess = nullptr;  // when given, the first iterate instead of the guess
  RecordSink* progress = nullptr;          // when given, a line per linear solve and per step
};

// What the continuation reached at its last step.
struct ContinuedSolution {
  NewtonResult last;             // the solution of the last step, its iterations and correction
  std::int32_t iterations = 0;   // of every step together
  std::int32_t steps = 1;
  std::string step_text;         // of the last step; empty without a continuation
};

// The first iterate on the grid or mesh of FRAME: GUESS carried to its nodes where given
// (carried_to), else the problem's own guess there.
//   definition  in  the nonlinear problem on the grid of FRAME, or on the grid of its mesh
//   frame       in  A, B, shape and X
//   guess       in  a solution at nodes of its own, or null
// Throws RunRejected when GUESS has other unknowns or orders than the run, or lies on another
// interval.
Table<double, 3> first_iterate(NonlinearDefinition& definition, const PosedProblem& frame,
                               const SolutionOnNodes* guess);

// The solution Y at NODES carried to the nodes of FRAME (its mesh X, or its N equal
// subintervals) by two-point Hermite interpolation (kernels/hermite_interpolation.hpp): every
// derivative k of unknown j from derivatives k..MORD(j) at the two nodes around, so that
// derivative k keeps an error of order h^(2(MORD(j)-k)+2) and the highest is linear; at a node
// of NODES the values are its own. A node of FRAME outside NODES by rounding takes the end.
//   nodes  in  (0:n) strictly monotone, from A to B to rounding
//   Y      in  (1:R, 0:MM, 0:n) the solution there, of the unknowns and orders of FRAME
//   frame  in  A, B, shape and X
Table<double, 3> carried_to(const std::vector<double>& nodes, const Table<double, 3>& Y,
                            const PosedProblem& frame);

// The solution FINE on N subintervals at the nodes of the coarser grid of FRAME (N a multiple
// of its N): the first iterate of a coarser solve of the error estimate.
Table<double, 3> restricted_iterate(const Table<double, 3>& fine, std::int32_t N,
                                    const PosedProblem& frame);

// Solves every step of the continuation of DEFINITION in turn by Newton's method, the first
// from FIRST, every other from the solution of the step before; a line per step to the
// progress channel ("continuation 3 of 11: lambda = 0.6") before the lines of its iterations.
// The definition is left at its last step.
//   path         in  the system of every linear solve
//   settings     in  the controls of the method and the progress channel
//   stage_times  out when given, the times of the solves are added to it
// Throws NewtonFailure when a step fails, its text naming the step ("lambda = 0.6: Newton's
// method ..."), with the last accepted iterate of that step; RunRejected when a linearisation
// cannot be posed.
ContinuedSolution solve_continued(NonlinearDefinition& definition, const PosedProblem& frame,
                                  const Table<double, 3>& first, SolvePath path,
                                  const NonlinearSettings& settings, StageTimes* stage_times);

// The progress channel of SETTINGS as Newton's method takes it; none without one.
NewtonProgress progress_of(const NonlinearSettings& settings);

// The linearisation of DEFINITION as Newton's method asks for it (pose_linearisation).
LinearisationAt linearisation_of(NonlinearDefinition& definition);

}  // namespace qiro
