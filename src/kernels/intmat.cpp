// The integration matrix AINT: row l holds the weights of the integral from A to x(l) under the
// rule selected by MDL. The weights are placed as exact numbers c(l,p) first and scaled by one
// factor s afterwards, so that every element is c(l,p)*s, one rounding.
#include "kernels/kernels.hpp"

namespace qiro {

namespace {

// Node count from which the loops over the columns are shared out among threads.
constexpr std::int32_t kParallelNodes = 256;

// Sets AINT(l,p) = 0 for l, p = 0..N.
void zero_matrix(std::int32_t N, Matrix& AINT) {
#pragma omp parallel for schedule(static) if (N >= kParallelNodes)
  for (std::int32_t p = 0; p <= N; ++p) {
    double* column = AINT.address(0, p);
    for (std::int32_t l = 0; l <= N; ++l) column[l] = 0.0;
  }
}

// Multiplies AINT(l,p) by s for l, p = 0..N.
void scale_matrix(std::int32_t N, double s, Matrix& AINT) {
#pragma omp parallel for schedule(static) if (N >= kParallelNodes)
  for (std::int32_t p = 0; p <= N; ++p) {
    double* column = AINT.address(0, p);
    for (std::int32_t l = 0; l <= N; ++l) column[l] = column[l] * s;
  }
}

// Cumulative trapezoidal rule: row l >= 1 is (1/2, 1, ..., 1, 1/2) in columns 0..l.
// Each element is placed once, so the columns are filled one at a time.
void place_trapezoidal_weights(std::int32_t N, Matrix& AINT) {
  for (std::int32_t l = 1; l <= N; ++l) AINT(l, 0) = 0.5;
#pragma omp parallel for schedule(static) if (N >= kParallelNodes)
  for (std::int32_t p = 1; p <= N; ++p) {
    double* column = AINT.address(0, p);
    column[p] = 0.5;
    for (std::int32_t l = p + 1; l <= N; ++l) column[l] = 1.0;
  }
}

// Cumulative rule, in 24ths, whose interior intervals use the four-point rule (-1, 13, 13, -1)
// and whose first interval (and, in row N, last interval) uses a three-point quadratic rule.
// Later assignments overwrite earlier ones. Needs N >= 3.
void place_quadratic_end_rule(std::int32_t N, Matrix& AINT) {
  for (std::int32_t l = 2; l <= N - 1; ++l) {
    AINT(l, l - 1) = 25.0;
    AINT(l, l) = 12.0;
    AINT(l, l + 1) = -1.0;
  }
  // Rows 5..N hold 24 in columns 3..l-2, that is column p in rows p+2..N.
#pragma omp parallel for schedule(static) if (N >= kParallelNodes)
  for (std::int32_t p = 3; p <= N - 2; ++p) {
    double* column = AINT.address(0, p);
    for (std::int32_t l = p + 2; l <= N; ++l) column[l] = 24.0;
  }
  for (std::int32_t l = 2; l <= N; ++l) {
    AINT(l, 0) = 9.0;
    AINT(l, 1) = 28.0;
    AINT(l, 2) = 23.0;
  }
  constexpr double start_block[3][3] = {{0.0, 0.0, 0.0}, {10.0, 16.0, -2.0}, {9.0, 29.0, 11.0}};
  for (std::int32_t l = 0; l <= 2; ++l) {
    for (std::int32_t p = 0; p <= 2; ++p) AINT(l, p) = start_block[l][p];
  }
  AINT(3, 2) = 24.0;
  AINT(N, N) = 9.0;
  AINT(N, N - 1) = 28.0;
  AINT(N, N - 2) = 23.0;
  if (N == 4) AINT(4, 2) = 22.0;
}

// Adds the third-difference correction (-1, 3, -3, 1) to columns 0..3 of rows 1..N and to
// columns N, N-1, N-2, N-3 of row N, which lifts the end intervals to four-point cubic rules.
void add_third_difference_correction(std::int32_t N, Matrix& AINT) {
  constexpr double correction[4] = {-1.0, 3.0, -3.0, 1.0};
  for (std::int32_t q = 0; q <= 3; ++q) {
    for (std::int32_t l = 1; l <= N; ++l) AINT(l, q) = AINT(l, q) + correction[q];
    AINT(N, N - q) = AINT(N, N - q) + correction[q];
  }
}

// Row 3 as the last row of the matrix for N = 3. The last-row assignments above land on the
// columns that row 3 already holds and would leave (9, 23, 28, 9), which sums to 69 instead of
// 72 and does not integrate cubics. The row is formed instead, as the last row of every other
// size is, from the first-interval rule, the interior rule of the second interval and the
// last-interval rule, all on nodes 0..3: (9, 27, 27, 9), exact for every cubic.
void form_three_interval_last_row(Matrix& AINT) {
  constexpr double first_interval[4] = {9.0, 19.0, -5.0, 1.0};
  constexpr double second_interval[4] = {-1.0, 13.0, 13.0, -1.0};
  constexpr double last_interval[4] = {1.0, -5.0, 19.0, 9.0};
  for (std::int32_t p = 0; p <= 3; ++p) {
    AINT(3, p) = first_interval[p] + second_interval[p] + last_interval[p];
  }
}

// Composite cubic rule in 24ths: row l integrates every cubic exactly from x(0) to x(l).
// Needs N >= 3.
void place_cubic_weights(std::int32_t N, Matrix& AINT) {
  place_quadratic_end_rule(N, AINT);
  add_third_difference_correction(N, AINT);
  if (N == 3) form_three_interval_last_row(AINT);
}

}  // namespace

// Builds the integration matrix: row l holds the weights of the integral from A to x(l) of the
// function whose node values are weighted. Every element is an exact weight c(l,p) times one
// scale factor s: s = H for MDL = 1, s = H/24 for MDL = 2.
//   N     in   number of subintervals; nodes 0..N
//   H     in   node spacing (B-A)/N
//   MDL   in   1: cumulative trapezoidal rule (N >= 1);
//              2: composite cubic rule (N >= 3; for N < 3 the rule does not fit and AINT is
//                 returned all zero);
//              any other value: no weights, AINT all zero
//   AINT  out  (0:N, 0:N) integration matrix; no element outside it is written
void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT) {
  zero_matrix(N, AINT);
  if (MDL == 1) {
    place_trapezoidal_weights(N, AINT);
    scale_matrix(N, H, AINT);
  } else if (MDL == 2 && N >= 3) {
    place_cubic_weights(N, AINT);
    scale_matrix(N, H / 24.0, AINT);
  }
}

}  // namespace qiro
