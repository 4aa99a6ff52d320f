// Three unknowns of orders 0, 1 and 3 on [0,1]:
//
//   y1 + y2            = x^3 + x^2 + 1
//   y2' + y3'''        = 26 x
//   y3''' - 2 y1 + x y2 = 25 x - x^3
//
//   y2(x(N/2)) = 1.25            value at an interior node
//   y3(B) = 1                    code with integer part 1
//   y3(B) + y3'(B) = 5           two orders in one code, BNODE = -1
//   y3''(A) = 0
//
// Exact solution: y1 = x^3, y2 = x^2 + 1, y3 = x^4. Every derivative the method integrates is a
// polynomial the cubic rule integrates exactly. Input: R = 3, T = 4, MORD = (0, 1, 3), N even.
#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& /*R*/,
             const std::int32_t& /*MM*/, const std::int32_t& N, const std::int32_t& /*T*/,
             const IntVector& /*MAUX*/, CheckedTable<std::int32_t, 3>& KEQ,
             CheckedTable<double, 4>& PEQ, CheckedTable<double, 2>& FEQ,
             CheckedTable<double, 2>& BCODE, CheckedTable<double, 3>& BCOEF,
             CheckedTable<std::int32_t, 2>& BNODE, CheckedTable<double, 1>& BVAL) {
  KEQ(1, 1, 0) = 1;
  KEQ(1, 2, 0) = 1;
  KEQ(2, 2, 1) = 1;
  KEQ(2, 3, 3) = 1;
  KEQ(3, 3, 3) = 1;
  KEQ(3, 1, 0) = 1;
  KEQ(3, 2, 0) = 1;
  const double H = (B - A) / N;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    PEQ(1, 1, 0, l) = 1.0;
    PEQ(1, 2, 0, l) = 1.0;
    FEQ(1, l) = x * x * x + x * x + 1.0;
    PEQ(2, 2, 1, l) = 1.0;
    PEQ(2, 3, 3, l) = 1.0;
    FEQ(2, l) = 26.0 * x;
    PEQ(3, 3, 3, l) = 1.0;
    PEQ(3, 1, 0, l) = -2.0;
    PEQ(3, 2, 0, l) = x;
    FEQ(3, l) = 25.0 * x - x * x * x;
  }
  BCODE(1, 2) = 0.08888888;
  BNODE(1, 2) = N / 2;
  BCOEF(1, 2, 0) = 1.0;
  BVAL(1) = 1.25;

  BCODE(2, 3) = 1.08888888;
  BCOEF(2, 3, 0) = 1.0;
  BVAL(2) = 1.0;

  BCODE(3, 3) = 0.01888888;
  BNODE(3, 3) = -1;
  BCOEF(3, 3, 0) = 1.0;
  BCOEF(3, 3, 1) = 1.0;
  BVAL(3) = 5.0;

  BCODE(4, 3) = 0.28888888;
  BNODE(4, 3) = 0;
  BCOEF(4, 3, 2) = 1.0;
  BVAL(4) = 0.0;
}

}  // namespace qiro
