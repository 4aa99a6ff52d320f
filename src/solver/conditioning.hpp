// The warning of a nearly singular system. Integral collocation keeps the system of a
// well-posed problem well-conditioned as N grows (its unknowns are the highest derivatives,
// the lower ones integrals of them), so a condition number far above those of well-posed
// problems, yet far below the reciprocal of the rounding, says that the problem itself has no
// solution or many: the solve passes LINSOL's absolute pivot test, and its values are noise
// amplified. doc/accuracy.md gives the condition numbers measured and the threshold drawn
// between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/core_tables.hpp"

namespace qiro {

// Whether the system of N subintervals solved on PATH with the estimated 1-norm condition
// number CONDITION is nearly singular: CONDITION above 5e3*(N+4)^2 on the global-matrix path
// (the 1-norm of C1 and of its inverse each grow about as N: columns of N+1 collocation rows),
// above 5e3*N on the local-rule path (its rows scaled, the condition numbers of well-posed
// problems grow about as N there). On the mesh X (0:N) of unequal subintervals, when given
// (the local rules), N is the N of equal subintervals whose threshold its system is held to:
// |B-A|*h_max/h_min^2, since the rows of the local rules scale the system as 1/h_min, the
// inverse as 1/h_min, and the grading adds the ratio of the widths, which the condition
// numbers of the boundary layers solved to a tolerance follow.
bool nearly_singular(double condition, SolvePath path, std::int32_t N,
                     const std::vector<double>* X = nullptr);

// "warning: the system is nearly singular (condition about 3e+09): the problem may have no
// solution or many", the condition number in one digit.
std::string nearly_singular_warning(double condition);

}  // namespace qiro
