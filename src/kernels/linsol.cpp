// The dense linear solver: Gaussian elimination with partial pivoting by row exchange, pivot
// rows scaled by the reciprocal of the pivot, then back substitution.
#include <cmath>

#include "kernels/kernels.hpp"

namespace qiro {
namespace {

// Returns the row in k..NT whose entry in column k has the largest magnitude; the lowest such
// row when several tie. P receives that entry (0.0 when the column is all zero).
std::int32_t find_pivot(std::int32_t NT, const Matrix& C1, std::int32_t k, double& p) {
  p = 0.0;
  std::int32_t pivot_row = k;
  for (std::int32_t i = k; i <= NT; ++i) {
    if (std::fabs(C1(i, k)) > std::fabs(p)) {
      p = C1(i, k);
      pivot_row = i;
    }
  }
  return pivot_row;
}

// Exchanges rows k and PIVOT_ROW in columns k..NT of C1 and in every right-hand side.
void exchange_rows(std::int32_t NT, std::int32_t NRHS, Matrix& C1, Matrix& RHS, std::int32_t k,
                   std::int32_t pivot_row) {
  for (std::int32_t j = k; j <= NT; ++j) std::swap(C1(k, j), C1(pivot_row, j));
  for (std::int32_t l = 1; l <= NRHS; ++l) std::swap(RHS(k, l), RHS(pivot_row, l));
}

// Scales row k right of the pivot by R and subtracts its multiples from the rows below,
// column by column.
void eliminate_matrix(std::int32_t NT, Matrix& C1, std::int32_t k, double r) {
  for (std::int32_t j = k + 1; j <= NT; ++j) {
    C1(k, j) = C1(k, j) * r;
    const double pivot_row_entry = C1(k, j);
    for (std::int32_t i = k + 1; i <= NT; ++i) C1(i, j) = C1(i, j) - C1(i, k) * pivot_row_entry;
  }
}

// Subtracts the multiples of right-hand-side row k from the rows below it.
void eliminate_rhs(std::int32_t NT, std::int32_t NRHS, const Matrix& C1, Matrix& RHS,
                   std::int32_t k) {
  for (std::int32_t i = k + 1; i <= NT; ++i) {
    for (std::int32_t l = 1; l <= NRHS; ++l) RHS(i, l) = RHS(i, l) - C1(i, k) * RHS(k, l);
  }
}

// Back substitution through the normalised pivot rows (unit diagonal).
void substitute_back(std::int32_t NT, std::int32_t NRHS, const Matrix& C1, Matrix& RHS) {
  for (std::int32_t i = NT - 1; i >= 1; --i) {
    for (std::int32_t j = i + 1; j <= NT; ++j) {
      for (std::int32_t l = 1; l <= NRHS; ++l) RHS(i, l) = RHS(i, l) - C1(i, j) * RHS(j, l);
    }
  }
}

}  // namespace

void LINSOL(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
            const double& EPS, std::int32_t& KWJ) {
  for (std::int32_t k = 1; k <= NT; ++k) {
    double p;
    const std::int32_t pivot_row = find_pivot(NT, C1, k, p);
    if (std::fabs(p) - EPS <= 0.0) {
      KWJ = 1;
      return;
    }
    if (pivot_row != k) exchange_rows(NT, NRHS, C1, RHS, k, pivot_row);
    const double r = 1.0 / p;
    eliminate_matrix(NT, C1, k, r);
    for (std::int32_t l = 1; l <= NRHS; ++l) RHS(k, l) = RHS(k, l) * r;
    if (k == NT) break;
    eliminate_rhs(NT, NRHS, C1, RHS, k);
  }
  substitute_back(NT, NRHS, C1, RHS);
  KWJ = 0;
}

}  // namespace qiro
