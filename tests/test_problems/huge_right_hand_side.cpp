// Two unknowns of order 2 from A with y(A) = y'(A) = 0:
//   y1'' = 1,    y2'' + K y2 = G(x),
// with K, G and a scale of the whole system chosen by MAUX(1):
//   0  K = 0, G = 1: y1 = y2 = (x - A)^2 / 2
//   1  K = 0, G = 1e308: finite data whose solution y2 exceeds the largest double
//   2  K = 1, G = 1e308 cos x
//   3  K = 0, G = 1, every coefficient, right-hand side and condition weight times 2^-40
// Input: R = 2, T = 4, MORD = (2, 2).
#include <cmath>

#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const std::int32_t variant = MAUX(1);
  const double scale = variant == 3 ? std::ldexp(1.0, -40) : 1.0;
  const double H = (B - A) / N;
  KEQ(1, 1, 2) = 1;
  KEQ(2, 2, 2) = 1;
  if (variant == 2) KEQ(2, 2, 0) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    PEQ(1, 1, 2, l) = scale;
    PEQ(2, 2, 2, l) = scale;
    PEQ(2, 2, 0, l) = scale;
    FEQ(1, l) = scale;
    FEQ(2, l) = variant == 1 ? 1e308 : variant == 2 ? 1e308 * std::cos(x) : scale;
  }
  // y1(A), y1'(A), y2(A), y2'(A), each 0.
  for (std::int32_t c = 1; c <= 4; ++c) {
    const std::int32_t j = c <= 2 ? 1 : 2;
    const std::int32_t d = (c - 1) % 2;
    BCODE(c, j) = d == 0 ? 0.08888888 : 0.18888888;
    BCOEF(c, j, d) = scale;
  }
}

}  // namespace qiro
