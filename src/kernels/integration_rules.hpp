// The local rules from which the integration matrix is summed, for INTMAT and for any code that
// needs the weights of AINT without the matrix.
//
// Subinterval k (k = 1..N) runs from x(k-1) to x(k). Its rule integrates over it with weights
// on a few consecutive nodes; row l of AINT, the integral from x(0) to x(l), is the sum of the
// rules of subintervals 1..l:
//
//     AINT(l,p) = c(l,p) * s,   c(l,p) = sum over k = 1..l of the weight the rule of k gives node p,
//
// row 0 being empty (c(0,p) = 0). The weights are whole numbers or halves and their sums stay
// far below 2^53, so every c(l,p) is exact whatever the order of the additions: the cumulative
// sums of the local weights give AINT's rows exactly, one rounding (the multiplication by s)
// per element.
//
//   MDL = 1, trapezoidal rule, s = H: subinterval k weights nodes k-1, k by 1/2, 1/2.
//   MDL = 2, cubic rule, s = H/24, N >= 3, weights in 24ths on four nodes:
//     k = 1 (first)           nodes 0, 1, 2, 3          9, 19, -5, 1
//     2 <= k <= N-1 (interior) nodes k-2, k-1, k, k+1    -1, 13, 13, -1
//     k = N (last)            nodes N-3, N-2, N-1, N    1, -5, 19, 9
//   So row l (1 <= l <= N-1) is the first rule plus the interior rules k = 2..l, and row N the
//   first rule plus the interior rules k = 2..N-1 plus the last rule; for N = 3 row 3 is
//   (9, 27, 27, 9). Every row integrates cubics exactly; rows 1 and 3..N-1 weight nodes beyond
//   l (the interior rule of k = l reaches node l+1).
//   Any other MDL, and MDL = 2 with N < 3 (its rules need four nodes): no rule; every
//   subinterval is empty.
//
// The rule of subinterval k weights only nodes k-3..k+2.
#pragma once

#include <cstdint>

namespace qiro {

// The rule of one subinterval: weight[q] for node first_node + q, q = 0..count-1.
struct LocalRule {
  std::int32_t first_node = 0;
  std::int32_t count = 0;  // 0 for no rule
  double weight[4] = {};

  // The weight the rule gives node P (0 for a node outside it).
  constexpr double weight_of_node(std::int32_t p) const {
    const std::int32_t q = p - first_node;
    return q >= 0 && q < count ? weight[q] : 0.0;
  }
};

// The order of the rule MDL (1 or 2): 2 for the trapezoidal rule, 4 for the cubic; the local
// rules of local_weights.hpp of that order are these rules.
constexpr std::int32_t rule_order_of(std::int32_t MDL) { return 2 * MDL; }

// Whether MDL names a rule that fits N subintervals.
constexpr bool rule_fits(std::int32_t MDL, std::int32_t N) {
  return MDL == 1 || (MDL == 2 && N >= 3);
}

// The scale s of the rule MDL (which must fit): H for the trapezoidal rule, H/24 for the cubic.
constexpr double rule_scale(std::int32_t MDL, double H) { return MDL == 1 ? H : H / 24.0; }

// The rule of subinterval K = 1..N under MDL, for N subintervals.
constexpr LocalRule local_rule(std::int32_t MDL, std::int32_t N, std::int32_t k) {
  if (!rule_fits(MDL, N)) return {};
  if (MDL == 1) return {k - 1, 2, {0.5, 0.5}};
  if (k == 1) return {0, 4, {9.0, 19.0, -5.0, 1.0}};
  if (k == N) return {N - 3, 4, {1.0, -5.0, 19.0, 9.0}};
  return {k - 2, 4, {-1.0, 13.0, 13.0, -1.0}};
}

// Whether the rule of subinterval K may weight node P.
constexpr bool rule_reaches(std::int32_t k, std::int32_t p) { return p >= k - 3 && p <= k + 2; }

}  // namespace qiro
