// The 1-norm condition estimate of a system LINSOL has solved, from its factors.
//
// On return LINSOL's C1 holds the pivots on the diagonal and, below it, the normalised pivot
// rows transposed (U(i,j)/p(i) at C1(j,i), j > i), the form its back substitution reads. The
// multipliers are gone, so the estimate is taken of U = diag(p)*(unit upper part): with
// partial pivoting every multiplier is at most 1 in magnitude, and
//   ||U^-1||_1 = ||A^-1*P*L||_1 <= NT*||A^-1||_1,
// while in practice L^-1 is small too and ||U^-1||_1 follows ||A^-1||_1 closely. ||U^-1||_1 is
// estimated by Hager's method with Higham's refinements (as LAPACK's DLACN2): a few solves
// with U and its transpose, O(NT^2) each. The solves of the start and of Higham's alternating
// vector depend on nothing but U: they share one pass over its rows (from
// linsol_with_condition, the pass of LINSOL's own back substitution).
#include "kernels/linsol/condition.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/process_limits.hpp"
#include "kernels/linsol/upper_solves.hpp"

namespace qiro {
namespace {

// Solves U*v = x in place, U(i,j) = p(i)*C1(j,i) for j > i, U(i,i) = p(i): rows from the bottom.
void solve_with_U(Index nt, const double* a, std::vector<double>& v) {
  const upper_solves::UpperVector vector{v.data(), true};
  upper_solves::substitute_back(nt, a, &vector, 1);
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

// The estimate of ||U^-1||_1, the solves of the start and of the alternating vector done.
double inverse_norm_of_U(Index nt, const double* a, FirstConditionSolves& solved) {
  const auto n = static_cast<std::size_t>(nt);
  constexpr int kMostSteps = 5;
  std::vector<double>& v = solved.start;
  double estimate = one_norm(v);
  if (nt > 1) {
    std::vector<double> sign = signs(v);
    std::vector<double> z = sign;
    upper_solves::solve_transposed(nt, a, z.data());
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
      upper_solves::solve_transposed(nt, a, z.data());
      const std::size_t last = j;
      j = largest_entry(z);
      if (std::fabs(z[last]) == std::fabs(z[j])) break;
    }
    // Higham's alternating vector catches the matrices whose inverse the steps above miss.
    estimate = std::max(estimate, 2 * one_norm(solved.alternating) / (3 * static_cast<double>(nt)));
  }
  return estimate;
}

}  // namespace

FirstConditionSolves first_condition_vectors(Index nt) {
  const auto n = static_cast<std::size_t>(nt);
  FirstConditionSolves vectors{std::vector<double>(n, 1.0 / static_cast<double>(nt)), {}};
  if (nt > 1) {
    vectors.alternating.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double magnitude = 1.0 + static_cast<double>(i) / static_cast<double>(n - 1);
      vectors.alternating[i] = i % 2 == 0 ? magnitude : -magnitude;
    }
  }
  return vectors;
}

double condition_from_first_solves(Index nt, const double* a, double ANORM,
                                   FirstConditionSolves& solved) {
  return ANORM * inverse_norm_of_U(nt, a, solved);
}

// The columns are shared out among threads, each column's sum in ascending rows; the largest
// of the sums does not depend on the order in which they are compared (a sum is never -0.0,
// and std::max never takes a NaN over the value it holds).
double matrix_one_norm(const std::int32_t& NT, const Matrix& C1) {
  const Index nt = NT;
  const double* a = C1.data();
  const int threads = nt >= kSmallestTeamOrder ? omp_get_max_threads() : 1;
  std::vector<double> largest(static_cast<std::size_t>(threads), 0.0);
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
  for (Index j = 0; j < nt; ++j) {
    double sum = 0;
    for (Index i = 0; i < nt; ++i) sum += std::fabs(a[i + j * nt]);
    double& mine = largest[static_cast<std::size_t>(omp_get_thread_num())];
    mine = std::max(mine, sum);
  }
  double all = 0;
  for (const double value : largest) all = std::max(all, value);
  return all;
}

double linsol_condition(const std::int32_t& NT, const Matrix& C1, const double& ANORM) {
  if (NT <= 0) return 0;
  const Index nt = NT;
  FirstConditionSolves solved = first_condition_vectors(nt);
  const upper_solves::UpperVector vectors[2] = {{solved.start.data(), true},
                                                {solved.alternating.data(), true}};
  upper_solves::substitute_back(nt, C1.data(), vectors, nt > 1 ? 2 : 1);
  return condition_from_first_solves(nt, C1.data(), ANORM, solved);
}

}  // namespace qiro
