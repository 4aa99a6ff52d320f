/*
 * Newton's method runs first through the continuation on the input's grid; when the run has a
 * positive mesh tolerance, that solution starts the solves on adapted meshes. One
 * ContinuedSolution passes through both stages, so the mesh solves add their iterations to those
 * of the grid. The definition is shared as well: the mesh stage relies on the continuation having
 * left it at its last step. A NewtonFailure leaves the solve as NewtonStop but leaves the error
 * estimate as RunRejected, and the estimate poses a fresh definition for each coarser grid.
 */
#include "solver/newton/nonlinear_solve.hpp"

#include <cstdio>
#include <utility>

#include "base/run_end.hpp"
#include "report/report_layout.hpp"
#include "solver/linearisation_posing.hpp"
#include "solver/mesh_adaptation/mesh_posing.hpp"

namespace qiro {

namespace {

// A text longer than 39 characters is cut, not overrun; "%.1e" needs far fewer.
std::string number_text(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The nonlinear problem of DEFINITION on meshes of its own from SOLVED, its solution on the
// input's grid of FRAME (solve_nonlinear_problem). CONTINUED receives the iterations and the
// last correction of the last solve of the run's order.
std::optional<NonlinearSolution> solve_on_own_meshes(NonlinearDefinition& definition,
                                                     const PosedProblem& frame,
                                                     const Table<double, 3>& solved,
                                                     const NonlinearRun& run,
                                                     ContinuedSolution& continued) {
  const SystemShape& shape = frame.shape;
  PosedProblem at_solution = create_problem(frame.A, frame.B, frame.MDL, shape);
  // create_problem leaves every condition code at -3, so the linearisation must be posed before
  // conditions_for_meshes is handed the problem.
  pose_linearisation(at_solution, definition, solved, nullptr);
  const MeshConditions conditions = conditions_for_meshes(at_solution);
  std::vector<double> X0;
  for (std::int32_t l = 0; l <= shape.N; ++l) {
    X0.push_back(node_abscissa(l, shape.N, frame.A, frame.B));
  }
  const std::int32_t P = rule_order_of_solve(frame.MDL, frame.rule_order);
  const LinearisationAt linearise = linearisation_of(definition);
  const NonlinearSettings& settings = run.settings;
  const NewtonProgress progress = progress_of(settings);
  const MeshSolve solve = [&](const std::vector<double>& X, std::int32_t order,
                              const MeshIterate& previous, double& condition) {
    const auto NX = static_cast<std::int32_t>(X.size() - 1);
    // The tables stay empty here, and X replaces the equal subintervals of the frame; the shape is
    // remade because N differs from mesh to mesh: five abscissas give NX = 4.
    const PosedProblem on_mesh{frame.A, frame.B, frame.MDL, shape_on(shape, NX), {}, order, X};
    const Table<double, 3> first = previous.YSOL != nullptr
                                       ? carried_to(*previous.X, *previous.YSOL, on_mesh)
                                       : carried_to(X0, solved, on_mesh);
    try {
      NewtonResult result = solve_by_newton(on_mesh, linearise, first, SolvePath::kLocalRules,
                                            settings.controls, progress, run.stage_times);
      condition = result.condition;
      continued.iterations += result.iterations;
      // Solves of an order other than P count in the iterations but leave the last result alone.
      // The copy has to be taken before the return below moves YSOL out of the result.
      if (order == P) continued.last = result;
      return std::optional<Table<double, 3>>(std::move(result.YSOL));
    } catch (const NewtonFailure& failure) {
      throw NewtonStop{failure, X};
    }
  };
  std::optional<AdaptedSolution> adapted =
      adapt_mesh(X0, conditions.fixed_abscissas, {shape.R, shape.MORD, run.MPT}, P, run.mesh,
                 solve);
  if (!adapted) return std::nullopt;
  // Braces evaluate their members from left to right, so YSOL and the condition are taken out
  // before adapted itself is moved. Another order would read from an emptied object.
  NonlinearSolution solution{std::move(adapted->YSOL), adapted->condition, std::move(adapted),
                             {}};
  return solution;
}

}  // namespace

std::optional<NonlinearSolution> solve_nonlinear_problem(NonlinearDefinition& definition,
                                                         const PosedProblem& frame,
                                                         const NonlinearRun& run) {
  const Table<double, 3> first = first_iterate(definition, frame, run.settings.guess);
  ContinuedSolution continued;
  // Only the continuation is guarded: a failure on a mesh already arrives as NewtonStop with its
  // abscissas, and must not be replaced by one with an empty X.
  try {
    continued = solve_continued(definition, frame, first, run.path, run.settings,
                                run.stage_times);
  } catch (const NewtonFailure& failure) {
    throw NewtonStop{failure, {}};
  }
  std::optional<NonlinearSolution> solution;
  if (run.mesh.tolerance > 0) {
    solution = solve_on_own_meshes(definition, frame, continued.last.YSOL, run, continued);
  } else {
    solution = NonlinearSolution{std::move(continued.last.YSOL), continued.last.condition,
                                 std::nullopt, {}};
  }
  // This move comes last because both branches above still read from continued. Without a solution
  // there is nothing to attach it to, and none is returned.
  if (solution) solution->continued = std::move(continued);
  return solution;
}

std::vector<EstimateRow> nonlinear_estimate(const PosedProblem& frame,
                                            const RunConditions& conditions,
                                            const NonlinearOnGrid& on_grid,
                                            const Table<double, 3>& YSOL, SolvePath path,
                                            const NewtonControls& controls) {
  const SystemShape& shape = frame.shape;
  const SolutionOnGrid solve_on = [&](std::int32_t n) -> std::optional<Table<double, 3>> {
    PosedProblem coarser{frame.A, frame.B, frame.MDL, shape_on(shape, n), {}, frame.rule_order};
    const std::unique_ptr<NonlinearDefinition> definition = on_grid(coarser);
    if (!definition) throw RunRejected("the problem is not nonlinear on this grid");
    // The fresh definition stands at the first step of its continuation. Without this jump to the
    // last step the coarser solution would belong to a different problem than YSOL, and their
    // difference would not measure the error of the grid.
    take_continuation_step(coarser.shape, *definition, definition->steps());
    try {
      return solve_by_newton(coarser, linearisation_of(*definition),
                             restricted_iterate(YSOL, shape.N, coarser), path, controls)
          .YSOL;
    } catch (const NewtonFailure& failure) {
      // The estimate has no use for the last accepted iterate, so only the text of the failure is
      // kept.
      throw RunRejected(failure.what());
    }
  };
  return estimate_error(frame, conditions, solve_on, YSOL);
}

std::string newton_record(const ContinuedSolution& solution) {
  const std::string iterations = std::to_string(solution.last.iterations) + " iterations";
  std::string text = "Newton's method converged";
  // With 4 steps, 17 iterations in all and 5 in the last solve, the text reads "converged at ...
  // in 5 iterations (17 in the 4 steps of the continuation)"; a single step leaves out the step
  // and the total.
  if (solution.steps > 1) {
    text += " at " + solution.step_text + " in " + iterations + " (" +
            std::to_string(solution.iterations) + " in the " + std::to_string(solution.steps) +
            " steps of the continuation)";
  } else {
    text += " in " + iterations;
  }
  return text + ": last correction " + number_text("%.1e", solution.last.correction);
}

}  // namespace qiro
