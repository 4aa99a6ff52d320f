// A beam on an elastic foundation, with the foundation's reaction as an unknown of its own:
// unknown 1 is the reaction p (order 0), unknown 2 the deflection w (order 4). With unit
// bending stiffness and foundation modulus 4, under the load q(x) = 20 sin 2x,
//
//   p - 4 w    = 0                 the foundation pushes back in proportion to w
//   w'''' + p  = 20 sin 2x         bending balances load and reaction
//
//   w(A)       = sin 2A        value at A
//   w'(A)      = 2 cos 2A      slope at A
//   w(x(s))    = sin 2x(s)     value at the interior node s = N/2 (rounded down; BNODE = s)
//   w''(B)     = -4 sin 2B     curvature at the last node (BNODE = -1)
//
// Exact solution: w = sin 2x, p = 4 sin 2x (w' = 2 cos 2x, w'' = -4 sin 2x, w''' = -8 cos 2x,
// w'''' = 16 sin 2x). The reaction has no derivatives and no conditions: it is fixed by
// equation 1 at every node.
//
// Input: R = 2, T = 4 (0 + 4), MORD = (0, 4); N >= 2, so that node N/2 lies inside.
// The example input takes [0, 1].
#include <cmath>

#include "problem/probdef.hpp"

namespace qiro {

namespace {

constexpr double kFoundationModulus = 4.0;

double exact_deflection(double x) { return std::sin(2 * x); }

}  // namespace

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  // Equation 1: p - 4 w = 0. Equation 2: w'''' + p = q.
  KEQ(1, 1, 0) = 1;
  KEQ(1, 2, 0) = 1;
  KEQ(2, 2, 4) = 1;
  KEQ(2, 1, 0) = 1;
  const double H = (B - A) / N;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    PEQ(1, 1, 0, l) = 1.0;
    PEQ(1, 2, 0, l) = -kFoundationModulus;
    FEQ(1, l) = 0.0;
    PEQ(2, 2, 4, l) = 1.0;
    PEQ(2, 1, 0, l) = 1.0;
    FEQ(2, l) = 20 * std::sin(2 * x);
  }

  // Every condition is on unknown 2, the deflection; the codes of unknown 1 keep the preset.
  BCODE(1, 2) = 0.08888888;  // w at A
  BNODE(1, 2) = 0;
  BCOEF(1, 2, 0) = 1.0;
  BVAL(1) = exact_deflection(A);

  BCODE(2, 2) = 0.18888888;  // w' at A
  BNODE(2, 2) = 0;
  BCOEF(2, 2, 1) = 1.0;
  BVAL(2) = 2 * std::cos(2 * A);

  const std::int32_t middle = N / 2;
  BCODE(3, 2) = 0.08888888;  // w at the interior node N/2
  BNODE(3, 2) = middle;
  BCOEF(3, 2, 0) = 1.0;
  BVAL(3) = exact_deflection(A + middle * H);

  BCODE(4, 2) = 0.28888888;  // w'' at the last node
  BNODE(4, 2) = -1;
  BCOEF(4, 2, 2) = 1.0;
  BVAL(4) = -4 * exact_deflection(B);
}

}  // namespace qiro
