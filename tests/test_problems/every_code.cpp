// Every kind of entry that a problem definition writes, for the listing of --tables: three
// unknowns of orders 1, 2 and 2 on [A,B],
//
//   y1' = 2x,   y2'' = 6x,   y3'' = 6x,
//
//   y1(B) = B^2                      BNODE = -1; beside it two codes that add no term, -2.5
//                                    and 0.9 (its first digit ends the list)
//   y2(x(N/2)) = x(N/2)^3            an interior node; beside it a code whose BNODE is below -1
//   y2(B) + y2'(B) = B^3 + 3B^2      integer part 1, two orders, a BNODE that is not read
//   y3'(A) + 4 * 0.5 * y3(A)         0.1 names order 1 and then order 0 four times
//          = 3A^2 + 1 + 2(A^3 + A)
//   y3(B) = B^3 + B                  integer part 2, BNODE = N
//
// with a flag above the order of its unknown (KEQ(1,1,2)), a flag of 2 (KEQ(2,1,0)) and a
// weight of a condition beyond T (BCOEF(7,1,0)), none of which changes the problem. Exact
// solution y1 = x^2, y2 = x^3, y3 = x^3 + x on [0, 1]. With MAUX(1) = 1 the first code names
// order 1 of y1 instead, which its order 1 does not allow.
// Input: R = 3, T = 5, MORD = (1, 2, 2), N even.
#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  KEQ(1, 1, 1) = 1;
  KEQ(1, 1, 2) = 1;
  KEQ(2, 1, 0) = 2;
  KEQ(2, 2, 2) = 1;
  KEQ(3, 3, 2) = 1;
  const double H = (B - A) / N;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    PEQ(1, 1, 1, l) = 1.0;
    PEQ(2, 2, 2, l) = 1.0;
    PEQ(3, 3, 2, l) = 1.0;
    FEQ(1, l) = 2 * x;
    FEQ(2, l) = 6 * x;
    FEQ(3, l) = 6 * x;
  }

  BCODE(1, 1) = MAUX(1) == 1 ? 0.18888888 : 0.08888888;
  BNODE(1, 1) = -1;
  BCOEF(1, 1, 0) = 1.0;
  BCODE(1, 2) = -2.5;
  BCODE(1, 3) = 0.9;
  BVAL(1) = B * B;

  const std::int32_t middle = N / 2;
  const double x = A + middle * H;
  BCODE(2, 2) = 0.08888888;
  BNODE(2, 2) = middle;
  BCOEF(2, 2, 0) = 1.0;
  BCODE(2, 3) = 0.08888888;
  BNODE(2, 3) = -5;
  BCOEF(2, 3, 0) = 7.0;
  BVAL(2) = x * x * x;

  BCODE(3, 2) = 1.01888888;
  BNODE(3, 2) = 3;
  BCOEF(3, 2, 0) = 1.0;
  BCOEF(3, 2, 1) = 1.0;
  BVAL(3) = B * B * B + 3 * B * B;

  BCODE(4, 3) = 0.1;
  BNODE(4, 3) = 0;
  BCOEF(4, 3, 1) = 1.0;
  BCOEF(4, 3, 0) = 0.5;
  BVAL(4) = 3 * A * A + 1 + 2 * (A * A * A + A);

  BCODE(5, 3) = 2.08888888;
  BNODE(5, 3) = N;
  BCOEF(5, 3, 0) = 1.0;
  BVAL(5) = B * B * B + B;

  BCOEF(7, 1, 0) = 3.0;
}

}  // namespace qiro
