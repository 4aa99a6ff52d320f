// The condition estimate from LINSOL's factors, for LINSOL itself and linsol_condition: the
// estimate's first two solves with the upper factor depend on nothing but the factor, so a
// caller may carry them in a back substitution of its own (upper_solves.hpp) before the rest.
#pragma once

#include <vector>

#include "kernels/kernels.hpp"

namespace qiro {

// The two vectors that the estimate of ||U^-1||_1 solves with U before anything else: the
// start, every entry 1/NT, and Higham's alternating vector, (-1)^i*(1 + i/(NT-1)) (none when
// NT = 1, which has no use for it).
struct FirstConditionSolves {
  std::vector<double> start;
  std::vector<double> alternating;
};

// The right-hand sides of the first solves, for a factor of order NT >= 1.
FirstConditionSolves first_condition_vectors(Index nt);

// The estimate of the 1-norm condition number of C1 from LINSOL's factors A (its order NT >= 1),
// the first solves done: SOLVED holds U^-1 times the vectors of first_condition_vectors (the
// back substitution of upper_solves with the pivot diagonal); ANORM is the 1-norm of C1 before
// the elimination. Bit for bit linsol_condition.
double condition_from_first_solves(Index nt, const double* a, double ANORM,
                                   FirstConditionSolves& solved);

}  // namespace qiro
