/*
 * Creates a problem whose condition codes name no term, so a definition need write only the
 * conditions it uses.
 */
#include "solver/posed_problem.hpp"

#include <utility>

#include "base/limits.hpp"

namespace qiro {

PosedProblem create_problem(const double& A, const double& B, std::int32_t MDL,
                            SystemShape shape) {
  ProblemTables tables = create_problem_tables(shape);
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    tables.BVAL(c) = 0.0;
    // BNODE is preset up to kMaxUnknowns, not only up to R.
    for (std::int32_t q = 1; q <= kMaxUnknowns; ++q) tables.BNODE(c, q) = 0;
    for (std::int32_t j = 1; j <= shape.R; ++j) tables.BCODE(c, j) = -3.0;
  }
  return PosedProblem{A, B, MDL, std::move(shape), std::move(tables), 0, {}};
}

}  // namespace qiro
