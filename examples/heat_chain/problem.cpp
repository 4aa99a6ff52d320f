// Heat flowing along a chain of R cells: R coupled equations of order 1, R from the input.
// y_j(x) is the temperature of cell j at time x; each cell exchanges heat with its neighbours
// at the rate kappa = MAUX(1), the cells beyond both ends are held at 0, and a source g_j
// heats cell j:
//
//   y_j' - kappa (y_{j-1} - 2 y_j + y_{j+1}) = g_j(x),   j = 1..R,   y_0 = y_{R+1} = 0,
//
//   y_c(A) = cos(A + c theta),  c = 1..R-1                     the starting temperatures
//   y_1(B) + ... + y_R(B) = sum of cos(B + j theta)           the total heat at B
//
// with theta = pi/R. The source is made for the exact solution
//
//   y_j(x) = cos(x + j theta),   g_j = -sin(x + j theta) - kappa (y_{j-1} - 2 y_j + y_{j+1}),
//
// where the neighbours beyond the ends count as 0. Condition R takes one term of every unknown
// at the last node (integer part 1) and leaves the starting temperature of cell R to the
// solve. Heat only spreads and leaks out at the ends, so the system stays well conditioned as
// R grows (the error grows with kappa, as the fast modes of the chain decay at rates up to
// 4 kappa); at R = 100, N = 100 it has order NT = 10200.
//
// Input: R from 1 to 100, T = R, MORD = (1, ..., 1), MAUX(1) = kappa (the other MAUX are not
// read). The example input takes R = 10, kappa = 1 on [0, 1].
#include <cmath>
#include <numbers>

#include "problem/probdef.hpp"

namespace qiro {

namespace {

struct Chain {
  std::int32_t R;
  double kappa;

  double theta() const { return std::numbers::pi / R; }
  // y_j(x); 0 for the held cells j = 0 and j = R+1.
  double temperature(std::int32_t j, double x) const {
    if (j < 1 || j > R) return 0.0;
    return std::cos(x + j * theta());
  }
  double source(std::int32_t j, double x) const {
    const double exchange =
        temperature(j - 1, x) - 2 * temperature(j, x) + temperature(j + 1, x);
    return -std::sin(x + j * theta()) - kappa * exchange;
  }
};

}  // namespace

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const Chain chain{R, static_cast<double>(MAUX(1))};
  const double kappa = chain.kappa;

  // Equation i: y_i' + 2 kappa y_i - kappa y_{i-1} - kappa y_{i+1} = g_i.
  for (std::int32_t i = 1; i <= R; ++i) {
    KEQ(i, i, 1) = 1;
    KEQ(i, i, 0) = 1;
    if (i > 1) KEQ(i, i - 1, 0) = 1;
    if (i < R) KEQ(i, i + 1, 0) = 1;
  }
  const double H = (B - A) / N;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    for (std::int32_t i = 1; i <= R; ++i) {
      PEQ(i, i, 1, l) = 1.0;
      PEQ(i, i, 0, l) = 2 * kappa;
      if (i > 1) PEQ(i, i - 1, 0, l) = -kappa;
      if (i < R) PEQ(i, i + 1, 0, l) = -kappa;
      FEQ(i, l) = chain.source(i, x);
    }
  }

  // Conditions 1..R-1: the starting temperature of cell c.
  for (std::int32_t c = 1; c <= R - 1; ++c) {
    BCODE(c, c) = 0.08888888;
    BNODE(c, c) = 0;
    BCOEF(c, c, 0) = 1.0;
    BVAL(c) = chain.temperature(c, A);
  }

  // Condition R: the total heat at B, one term of every cell.
  BVAL(R) = 0.0;
  for (std::int32_t j = 1; j <= R; ++j) {
    BCODE(R, j) = 1.08888888;
    BCOEF(R, j, 0) = 1.0;
    BVAL(R) = BVAL(R) + chain.temperature(j, B);
  }
}

}  // namespace qiro
