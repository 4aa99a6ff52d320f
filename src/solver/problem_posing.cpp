/*
 * Calls the problem's own routines with the sizes and interval of a posed problem, wrapping MAUX
 * as a named vector.
 */
#include "solver/problem_posing.hpp"

#include "problem/probdef.hpp"

namespace qiro {

void pose_by_PROBDEF(PosedProblem& problem, const Table<std::int32_t, 1>& MAUX,
                     OutputSink* listing) {
  const SystemShape& shape = problem.shape;
  const IntVector aux(MAUX, "MAUX");
  // The pack passes the tables on in the order received, which must match PROBDEF's parameters.
  pose_tables(problem, listing, [&](auto&... tables) {
    PROBDEF(problem.A, problem.B, shape.R, shape.MM, shape.N, shape.T, aux, tables...);
  });
}

std::unique_ptr<NonlinearDefinition> nonlinear_definition(const PosedProblem& problem,
                                                          const Table<std::int32_t, 1>& MAUX) {
  const SystemShape& shape = problem.shape;
  const IntVector aux(MAUX, "MAUX");
  std::unique_ptr<NonlinearDefinition> definition;
  // Exceptions of the call become ends of the run; a null result passes to the caller.
  run_problem_definition(shape, [&] {
    definition =
        NONLINEAR_DEFINITION(problem.A, problem.B, shape.R, shape.MM, shape.N, shape.T, aux);
  });
  return definition;
}

}  // namespace qiro
