// The built-in sample problem, two second-order equations in y1 and y2:
//
//   -2 y1'' + x y2' + y2'' = 20 - 18 x
//      y1''       -    y2  = 0
//   y1(A) = 0,  y1'(A) = 4,  y2(B) = 32,  y2'(B) = 42.
//
// It needs R = 2, T = 4, MORD = (2, 2). On [0, 1] its exact solution is
//   y1 = x^4 + 3x^3 + x^2 + 4x,   y2 = 12x^2 + 18x + 2,
// which the cubic rule (MDL = 2) reproduces to the printed digits for every N >= 4.
#include <vector>

#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const double H = (B - A) / N;
  std::vector<double> XNODE(static_cast<std::size_t>(N) + 1);
  for (std::int32_t l = 0; l <= N; ++l) XNODE[l] = l * H + A;

  KEQ(1, 1, 0) = 0;
  KEQ(1, 1, 2) = 1;
  KEQ(1, 2, 1) = 1;
  KEQ(1, 2, 2) = 1;
  KEQ(2, 1, 0) = 0;
  KEQ(2, 1, 2) = 1;
  KEQ(2, 2, 0) = 1;

  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = XNODE[l];
    FEQ(1, l) = 20 - 18 * x;
    FEQ(2, l) = 0;
    PEQ(1, 1, 2, l) = -2;
    PEQ(1, 2, 1, l) = x;
    PEQ(1, 2, 2, l) = 1;
    PEQ(2, 1, 2, l) = 1;
    PEQ(2, 2, 0, l) = -1;
  }

  // The codes are single-precision constants widened to double because that is the value the
  // built-in problem has always stored in BCODE; the decoding does not need it (the double
  // literals 0.08888888 and 0.18888888 name the same orders). 0.08888888f names order 0,
  // 0.18888888f order 1.
  const double value_code = 0.08888888f;
  const double slope_code = 0.18888888f;
  BCODE(1, 1) = value_code;
  BCODE(2, 1) = slope_code;
  BCODE(3, 2) = value_code;
  BCODE(4, 2) = slope_code;

  BNODE(1, 1) = 0;
  BNODE(2, 1) = 0;
  BNODE(3, 2) = N;
  BNODE(4, 2) = N;

  BCOEF(1, 1, 0) = 1;
  BCOEF(2, 1, 1) = 1;
  BCOEF(3, 2, 0) = 1;
  BCOEF(4, 2, 1) = 1;

  BVAL(1) = 0;
  BVAL(2) = 4;
  BVAL(3) = 32;
  BVAL(4) = 42;
}

}  // namespace qiro
