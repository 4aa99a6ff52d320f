// A forced oscillator driven at its own frequency: one equation of order 2 on [A,B],
//
//   y'' + y = 2 cos x,
//
// with one condition at A that takes the value and the slope together, and one at B:
//
//   y(A) + y'(A) = (2 + A) sin A + (1 + A) cos A      one code naming orders 0 and 1
//   y(B)         = (1 + B) sin B                      a code with integer part 1: node N
//
// Exact solution: y = (1 + x) sin x, y' = sin x + (1 + x) cos x, y'' = 2 cos x - (1 + x) sin x.
// The homogeneous solutions cos x and sin x meet both conditions only when B - A = pi/4 + k pi;
// every other interval has this one solution.
//
// Input: R = 1, T = 2, MORD = (2); any N (N >= 3 for MDL = 2). The example input takes [0, 2].
#include <cmath>

#include "problem/probdef.hpp"

namespace qiro {

namespace {

double exact_value(double x) { return (1 + x) * std::sin(x); }
double exact_slope(double x) { return std::sin(x) + (1 + x) * std::cos(x); }

}  // namespace

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  // Equation 1 holds y'' (order 2) and y (order 0) of unknown 1.
  KEQ(1, 1, 2) = 1;
  KEQ(1, 1, 0) = 1;
  const double H = (B - A) / N;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    PEQ(1, 1, 2, l) = 1.0;
    PEQ(1, 1, 0, l) = 1.0;
    FEQ(1, l) = 2 * std::cos(x);
  }

  // Condition 1: orders 0 and 1 of unknown 1 at A (BNODE 0), each with its own weight.
  BCODE(1, 1) = 0.01888888;
  BNODE(1, 1) = 0;
  BCOEF(1, 1, 0) = 1.0;
  BCOEF(1, 1, 1) = 1.0;
  BVAL(1) = exact_value(A) + exact_slope(A);

  // Condition 2: the value at B; integer part 1 takes node N whatever BNODE holds.
  BCODE(2, 1) = 1.08888888;
  BCOEF(2, 1, 0) = 1.0;
  BVAL(2) = exact_value(B);
}

}  // namespace qiro
