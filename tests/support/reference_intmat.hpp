// The integration matrix built the long way, as its rules were first laid down: every element
// zeroed, the weights of the rule placed by successive assignments (a later one overwriting an
// earlier one in the same element) and corrections, then every element scaled. INTMAT, which
// sums local rules instead, is compared with it bit for bit.
#pragma once

#include <cstdint>

#include "kernels/kernels.hpp"

namespace qiro::reference {

// The cumulative rule in 24ths whose interior intervals use (-1, 13, 13, -1) and whose first
// interval (and, in row N, last interval) a three-point quadratic rule, then the
// third-difference correction (-1, 3, -3, 1) that lifts the end intervals to cubic rules. For
// N = 3 the last row is formed from the three local rules on nodes 0..3. Needs N >= 3.
inline void place_cubic_weights(std::int32_t N, Matrix& AINT) {
  for (std::int32_t l = 2; l <= N - 1; ++l) {
    AINT(l, l - 1) = 25.0;
    AINT(l, l) = 12.0;
    AINT(l, l + 1) = -1.0;
  }
  for (std::int32_t l = 5; l <= N; ++l) {
    for (std::int32_t p = 3; p <= l - 2; ++p) AINT(l, p) = 24.0;
  }
  for (std::int32_t l = 2; l <= N; ++l) {
    AINT(l, 0) = 9.0;
    AINT(l, 1) = 28.0;
    AINT(l, 2) = 23.0;
  }
  const double start_block[3][3] = {{0.0, 0.0, 0.0}, {10.0, 16.0, -2.0}, {9.0, 29.0, 11.0}};
  for (std::int32_t l = 0; l <= 2; ++l) {
    for (std::int32_t p = 0; p <= 2; ++p) AINT(l, p) = start_block[l][p];
  }
  AINT(3, 2) = 24.0;
  AINT(N, N) = 9.0;
  AINT(N, N - 1) = 28.0;
  AINT(N, N - 2) = 23.0;
  if (N == 4) AINT(4, 2) = 22.0;
  const double correction[4] = {-1.0, 3.0, -3.0, 1.0};
  for (std::int32_t q = 0; q <= 3; ++q) {
    for (std::int32_t l = 1; l <= N; ++l) AINT(l, q) = AINT(l, q) + correction[q];
    AINT(N, N - q) = AINT(N, N - q) + correction[q];
  }
  if (N == 3) {
    const double rows[3][4] = {{9.0, 19.0, -5.0, 1.0}, {-1.0, 13.0, 13.0, -1.0},
                               {1.0, -5.0, 19.0, 9.0}};
    for (std::int32_t p = 0; p <= 3; ++p) AINT(3, p) = rows[0][p] + rows[1][p] + rows[2][p];
  }
}

// AINT for MDL = 1 (trapezoidal, scale H) and MDL = 2 with N >= 3 (cubic, scale H/24); all
// zero otherwise.
inline void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT) {
  for (std::int32_t p = 0; p <= N; ++p) {
    for (std::int32_t l = 0; l <= N; ++l) AINT(l, p) = 0.0;
  }
  double s = 0.0;
  if (MDL == 1) {
    for (std::int32_t l = 1; l <= N; ++l) {
      AINT(l, 0) = 0.5;
      for (std::int32_t p = 1; p < l; ++p) AINT(l, p) = 1.0;
      AINT(l, l) = 0.5;
    }
    s = H;
  } else if (MDL == 2 && N >= 3) {
    place_cubic_weights(N, AINT);
    s = H / 24.0;
  } else {
    return;
  }
  for (std::int32_t p = 0; p <= N; ++p) {
    for (std::int32_t l = 0; l <= N; ++l) AINT(l, p) = AINT(l, p) * s;
  }
}

}  // namespace qiro::reference
