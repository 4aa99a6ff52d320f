// The condition estimate from LINSOL's factors written as its plain loops, one solve after
// another on one thread: the bit-for-bit reference that linsol_condition and
// linsol_with_condition are compared with. Hager's method with Higham's refinements on
// U = diag(p)*(unit upper part), read from C1 as LINSOL leaves it: the pivot p(i) at C1(i,i),
// U(i,j)/p(i) at C1(j,i) for j > i.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/kernels.hpp"

namespace qiro::reference {

namespace condition_steps {

// U*v = x, rows from the bottom.
inline void solve_with_U(std::int64_t nt, const Matrix& C1, std::vector<double>& v) {
  for (std::int64_t i = nt - 1; i >= 0; --i) {
    double value = v[i] / C1(i + 1, i + 1);
    for (std::int64_t j = i + 1; j < nt; ++j) value = value - C1(j + 1, i + 1) * v[j];
    v[i] = value;
  }
}

// transpose(U)*v = x, unknowns ascending, each then taken out of the rows below it.
inline void solve_with_U_transposed(std::int64_t nt, const Matrix& C1, std::vector<double>& v) {
  for (std::int64_t i = 0; i < nt; ++i) {
    const double p = C1(i + 1, i + 1);
    v[i] = v[i] / p;
    const double pv = p * v[i];
    for (std::int64_t j = i + 1; j < nt; ++j) v[j] = v[j] - C1(j + 1, i + 1) * pv;
  }
}

inline double one_norm(const std::vector<double>& v) {
  double sum = 0;
  for (const double value : v) sum += std::fabs(value);
  return sum;
}

inline std::vector<double> signs(const std::vector<double>& v) {
  std::vector<double> s(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) s[i] = v[i] < 0 ? -1.0 : 1.0;
  return s;
}

inline std::size_t largest_entry(const std::vector<double>& v) {
  std::size_t largest = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
  }
  return largest;
}

}  // namespace condition_steps

// The 1-norm of C1: the largest column sum of magnitudes, columns in order.
inline double matrix_one_norm(std::int32_t NT, const Matrix& C1) {
  double largest = 0;
  for (std::int32_t j = 1; j <= NT; ++j) {
    double sum = 0;
    for (std::int32_t i = 1; i <= NT; ++i) sum += std::fabs(C1(i, j));
    largest = std::max(largest, sum);
  }
  return largest;
}

// ANORM times the estimate of ||U^-1||_1: the start vector 1/NT, up to four steps to the unit
// vector of the largest entry of transpose(U)^-1*sign, then Higham's alternating vector.
inline double linsol_condition(std::int32_t NT, const Matrix& C1, double ANORM) {
  using namespace condition_steps;
  if (NT <= 0) return 0;
  const std::int64_t nt = NT;
  const auto n = static_cast<std::size_t>(nt);
  std::vector<double> v(n, 1.0 / static_cast<double>(nt));
  solve_with_U(nt, C1, v);
  double estimate = one_norm(v);
  if (nt > 1) {
    std::vector<double> sign = signs(v);
    std::vector<double> z = sign;
    solve_with_U_transposed(nt, C1, z);
    std::size_t j = largest_entry(z);
    for (int step = 2; step <= 5; ++step) {
      v.assign(n, 0.0);
      v[j] = 1.0;
      solve_with_U(nt, C1, v);
      const double previous = estimate;
      estimate = one_norm(v);
      const std::vector<double> new_sign = signs(v);
      if (new_sign == sign || estimate <= previous) {
        estimate = std::max(estimate, previous);
        break;
      }
      sign = new_sign;
      z = sign;
      solve_with_U_transposed(nt, C1, z);
      const std::size_t last = j;
      j = largest_entry(z);
      if (std::fabs(z[last]) == std::fabs(z[j])) break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double magnitude = 1.0 + static_cast<double>(i) / static_cast<double>(n - 1);
      v[i] = i % 2 == 0 ? magnitude : -magnitude;
    }
    solve_with_U(nt, C1, v);
    estimate = std::max(estimate, 2 * one_norm(v) / (3 * static_cast<double>(nt)));
  }
  return ANORM * estimate;
}

}  // namespace qiro::reference
