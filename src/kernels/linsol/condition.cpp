// The 1-norm condition estimate of a system LINSOL has solved, from its factors.
//
// On return LINSOL's C1 holds the pivots on the diagonal and, below it, the normalised pivot
// rows transposed (U(i,j)/p(i) at C1(j,i), j > i), the form its back substitution reads. The
// multipliers are gone, so the estimate is taken of U = diag(p)*(unit upper part): with
// partial pivoting every multiplier is at most 1 in magnitude, and
//   ||U^-1||_1 = ||A^-1*P*L||_1 <= NT*||A^-1||_1,
// while in practice L^-1 is small too and ||U^-1||_1 follows ||A^-1||_1 closely. ||U^-1||_1 is
// estimated by Hager's method with Higham's refinements (as LAPACK's DLACN2): a few solves
// with U and its transpose, O(NT^2) each.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernels/kernels.hpp"

namespace qiro {
namespace {

// Solves U*v = x in place, U(i,j) = p(i)*C1(j,i) for j > i, U(i,i) = p(i): rows from the bottom.
void solve_with_U(Index nt, const double* a, std::vector<double>& v) {
  for (Index i = nt - 1; i >= 0; --i) {
    const double* row = a + i * nt;  // the normalised pivot row i, from entry i+1 on
    double value = v[i] / row[i];
    for (Index j = i + 1; j < nt; ++j) value = value - row[j] * v[j];
    v[i] = value;
  }
}

// Solves transpose(U)*v = x in place: unknowns in ascending order, each then taken out of the
// rows below it.
void solve_with_U_transposed(Index nt, const double* a, std::vector<double>& v) {
  for (Index i = 0; i < nt; ++i) {
    const double* row = a + i * nt;
    const double p = row[i];
    v[i] = v[i] / p;
    const double pv = p * v[i];
    for (Index j = i + 1; j < nt; ++j) v[j] = v[j] - row[j] * pv;
  }
}

double one_norm(const std::vector<double>& v) {
  double sum = 0;
  for (const double value : v) sum += std::fabs(value);
  return sum;
}

// The signs of V, +1 for zero.
std::vector<double> signs(const std::vector<double>& v) {
  std::vector<double> s(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) s[i] = v[i] < 0 ? -1.0 : 1.0;
  return s;
}

std::size_t largest_entry(const std::vector<double>& v) {
  std::size_t largest = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
  }
  return largest;
}

// The estimate of ||U^-1||_1.
double inverse_norm_of_U(Index nt, const double* a) {
  const auto n = static_cast<std::size_t>(nt);
  constexpr int kMostSteps = 5;
  std::vector<double> v(n, 1.0 / static_cast<double>(nt));
  solve_with_U(nt, a, v);
  double estimate = one_norm(v);
  if (nt > 1) {
    std::vector<double> sign = signs(v);
    std::vector<double> z = sign;
    solve_with_U_transposed(nt, a, z);
    std::size_t j = largest_entry(z);
    for (int step = 2; step <= kMostSteps; ++step) {
      v.assign(n, 0.0);
      v[j] = 1.0;
      solve_with_U(nt, a, v);
      const double previous = estimate;
      estimate = one_norm(v);
      const std::vector<double> new_sign = signs(v);
      if (new_sign == sign || estimate <= previous) {
        estimate = std::max(estimate, previous);
        break;
      }
      sign = new_sign;
      z = sign;
      solve_with_U_transposed(nt, a, z);
      const std::size_t last = j;
      j = largest_entry(z);
      if (std::fabs(z[last]) == std::fabs(z[j])) break;
    }
    // Higham's alternating vector catches the matrices whose inverse the steps above miss.
    for (std::size_t i = 0; i < n; ++i) {
      const double magnitude = 1.0 + static_cast<double>(i) / static_cast<double>(n - 1);
      v[i] = i % 2 == 0 ? magnitude : -magnitude;
    }
    solve_with_U(nt, a, v);
    estimate = std::max(estimate, 2 * one_norm(v) / (3 * static_cast<double>(nt)));
  }
  return estimate;
}

}  // namespace

double matrix_one_norm(const std::int32_t& NT, const Matrix& C1) {
  const Index nt = NT;
  const double* a = C1.data();
  double largest = 0;
  for (Index j = 0; j < nt; ++j) {
    double sum = 0;
    for (Index i = 0; i < nt; ++i) sum += std::fabs(a[i + j * nt]);
    largest = std::max(largest, sum);
  }
  return largest;
}

double linsol_condition(const std::int32_t& NT, const Matrix& C1, const double& ANORM) {
  if (NT <= 0) return 0;
  return ANORM * inverse_norm_of_U(NT, C1.data());
}

}  // namespace qiro
