// One unknown of order 11 on [A,B], so that its table has all three column groups (orders
// 0..3, 4..7 and 8..11):
//
//   y^(11) = 0,
//   y^(k)(A) = 10!/(10-k)! (1+A)^(10-k)   for k = 0..7 (codes can name orders up to 7),
//   y^(k)(B) = 10!/(10-k)! (1+B)^(10-k)   for k = 0..2,
//
// whose solution is y = (1+x)^10. The cubic rule integrates only polynomials up to degree 3
// exactly, so the printed lower derivatives are near that solution, not equal to it.
// Input: R = 1, T = 11, MORD = 11, MPT = 11.
#include <cmath>

#include "problem/probdef.hpp"

namespace qiro {

namespace {

// The k-th derivative of (1+x)^10 at x.
double derivative_of_power(int k, double x) {
  double factor = 1.0;
  for (int i = 0; i < k; ++i) factor *= 10 - i;
  return factor * std::pow(1.0 + x, 10 - k);
}

}  // namespace

void PROBDEF(const double& A, const double& B, const std::int32_t& /*R*/,
             const std::int32_t& /*MM*/, const std::int32_t& N, const std::int32_t& /*T*/,
             const IntVector& /*MAUX*/, CheckedTable<std::int32_t, 3>& KEQ,
             CheckedTable<double, 4>& PEQ, CheckedTable<double, 2>& FEQ,
             CheckedTable<double, 2>& BCODE, CheckedTable<double, 3>& BCOEF,
             CheckedTable<std::int32_t, 2>& BNODE, CheckedTable<double, 1>& BVAL) {
  KEQ(1, 1, 11) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    PEQ(1, 1, 11, l) = 1.0;
    FEQ(1, l) = 0.0;
  }
  // Orders 0..7 at A: the code 0.k8888888 names order k alone at the node BNODE = 0.
  const double codes_at_A[] = {0.08888888, 0.18888888, 0.28888888, 0.38888888,
                               0.48888888, 0.58888888, 0.68888888, 0.78888888};
  for (int k = 0; k <= 7; ++k) {
    BCODE(k + 1, 1) = codes_at_A[k];
    BNODE(k + 1, 1) = 0;
    BCOEF(k + 1, 1, k) = 1.0;
    BVAL(k + 1) = derivative_of_power(k, A);
  }
  // Orders 0..2 at B: integer part 1, the last node.
  const double codes_at_B[] = {1.08888888, 1.18888888, 1.28888888};
  for (int k = 0; k <= 2; ++k) {
    BCODE(k + 9, 1) = codes_at_B[k];
    BCOEF(k + 9, 1, k) = 1.0;
    BVAL(k + 9) = derivative_of_power(k, B);
  }
}

}  // namespace qiro
