// The solve of a nonlinear problem (problem/linearisation.hpp) as a run makes it, nothing
// written: Newton's method through the continuation on the input's grid, then, with a
// tolerance, on meshes of their own from there; the estimate of the error by Newton's method
// on the coarser grids; the record of the method. TORVEX writes what this gives into the
// run's files; every other caller (the Python module) hands it back as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/table.hpp"
#include "problem/linearisation.hpp"
#include "solver/core_tables.hpp"
#include "solver/error_estimate.hpp"
#include "solver/mesh_adaptation/mesh_adaptation.hpp"
#include "solver/newton/newton.hpp"
#include "solver/newton/nonlinear_run.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// The nonlinear problem posed on the grid of a frame (A, B and shape), at the first step of
// its continuation; null when it is not nonlinear there.
using NonlinearOnGrid =
    std::function<std::unique_ptr<NonlinearDefinition>(const PosedProblem& frame)>;

// How a run solves a nonlinear problem, beside NonlinearSettings.
struct NonlinearRun {
  SolvePath path = SolvePath::kGlobalMatrix;  // the system of every solve on the input's grid
  MeshControl mesh{};                         // a tolerance above 0: on meshes of their own
  std::int32_t MPT = 0;                       // the points of the mesh's error test
  NonlinearSettings settings{};
  StageTimes* stage_times = nullptr;          // when given, the times of the solves are added
};

// What the solve gives: the solution, on the input's grid or on the last mesh of its own, and
// what Newton's method took to reach it.
struct NonlinearSolution {
  Table<double, 3> YSOL;                   // (1:R, 0:MM, 0:NS)
  double condition = 0;                    // of the last linearisation
  std::optional<AdaptedSolution> adapted;  // on meshes of their own: the last, without YSOL
  ContinuedSolution continued;             // iterations, steps and last correction; without YSOL

  std::int32_t N(std::int32_t input_N) const {
    return adapted ? static_cast<std::int32_t>(adapted->X.size() - 1) : input_N;
  }
  const std::vector<double>* X() const { return adapted ? &adapted->X : nullptr; }
};

// Newton's method stopped on the grid or mesh X (empty: the input's grid).
struct NewtonStop {
  NewtonFailure failure;
  std::vector<double> X;
};

// Solves the nonlinear problem of DEFINITION on the grid of FRAME through its continuation
// (first_iterate, solve_continued), and, with a tolerance in RUN, on meshes of their own at
// its last step: on each mesh Newton's method on the local rules of the order adapt_mesh asks,
// from the solution on the mesh before carried to its nodes (carried_to), the first mesh from
// the solution on the input's grid.
//   definition  in  the nonlinear problem on the grid of FRAME, left at its last step
//   frame       in  A, B, MDL, shape and rule_order of the run
// Returns none when a system of the meshes stays singular. Throws NewtonStop when the method
// fails, with the last accepted iterate and where; RunRejected as first_iterate and the
// linearisation do.
std::optional<NonlinearSolution> solve_nonlinear_problem(NonlinearDefinition& definition,
                                                         const PosedProblem& frame,
                                                         const NonlinearRun& run);

// The estimate of the error of the nonlinear problem's solution YSOL on the grid of FRAME:
// each coarser grid posed by ON_GRID and solved by Newton's method from YSOL restricted to
// it, at the last step of the continuation; CONDITIONS those of the linearisation at YSOL.
// Throws RunRejected when a coarser grid is not nonlinear or its solve fails.
std::vector<EstimateRow> nonlinear_estimate(const PosedProblem& frame,
                                            const RunConditions& conditions,
                                            const NonlinearOnGrid& on_grid,
                                            const Table<double, 3>& YSOL, SolvePath path,
                                            const NewtonControls& controls);

// The record after the closing line of a nonlinear problem's report: the iterations and the
// last correction ("Newton's method converged in 5 iterations: last correction 3.1e-13").
std::string newton_record(const ContinuedSolution& solution);

}  // namespace qiro
