// The dense linear solver written as its plain loops, one statement per step, without any
// blocking or threads: the bit-for-bit reference that the fast solver is compared with.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernels/kernels.hpp"

namespace qiro::reference {

// Solves C1*y = RHS by Gaussian elimination with partial pivoting (lowest row wins ties,
// rows exchanged from the pivot column on), pivot rows scaled by the reciprocal of the pivot,
// then back substitution with the columns in ascending order.
//   NT    in      order of the system
//   NRHS  in      number of right-hand sides
//   C1    in/out  (1:NT, 1:NT) the matrix; destroyed
//   RHS   in/out  (1:NT, 1:NRHS) right-hand sides; the solutions on return when KWJ = 0
//   EPS   in      pivot threshold: a pivot of magnitude EPS or less fails
//   KWJ   out     0: solved; 1: a pivot failed the threshold
inline void LINSOL(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
                   const double& EPS, std::int32_t& KWJ) {
  for (std::int32_t k = 1; k <= NT; ++k) {
    double p = 0.0;
    std::int32_t pivot_row = k;
    for (std::int32_t i = k; i <= NT; ++i) {
      if (std::fabs(C1(i, k)) > std::fabs(p)) {
        p = C1(i, k);
        pivot_row = i;
      }
    }
    if (std::fabs(p) - EPS <= 0.0) {
      KWJ = 1;
      return;
    }
    if (pivot_row != k) {
      for (std::int32_t j = k; j <= NT; ++j) {
        const double t = C1(k, j);
        C1(k, j) = C1(pivot_row, j);
        C1(pivot_row, j) = t;
      }
      for (std::int32_t l = 1; l <= NRHS; ++l) {
        const double t = RHS(k, l);
        RHS(k, l) = RHS(pivot_row, l);
        RHS(pivot_row, l) = t;
      }
    }
    const double r = 1.0 / p;
    for (std::int32_t j = k + 1; j <= NT; ++j) {
      C1(k, j) = C1(k, j) * r;
      for (std::int32_t i = k + 1; i <= NT; ++i) C1(i, j) = C1(i, j) - C1(i, k) * C1(k, j);
    }
    for (std::int32_t l = 1; l <= NRHS; ++l) RHS(k, l) = RHS(k, l) * r;
    if (k == NT) break;
    for (std::int32_t i = k + 1; i <= NT; ++i) {
      for (std::int32_t l = 1; l <= NRHS; ++l) RHS(i, l) = RHS(i, l) - C1(i, k) * RHS(k, l);
    }
  }
  for (std::int32_t i = NT - 1; i >= 1; --i) {
    for (std::int32_t j = i + 1; j <= NT; ++j) {
      for (std::int32_t l = 1; l <= NRHS; ++l) RHS(i, l) = RHS(i, l) - C1(i, j) * RHS(j, l);
    }
  }
  KWJ = 0;
}

}  // namespace qiro::reference
