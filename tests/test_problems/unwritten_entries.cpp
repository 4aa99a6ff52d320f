// y1'' = 2, y2' = 1 on [A,B] with y1(A) + 0*y1'(A) = 0, y1'(A) = 0, y2(A) = 0 (exact solution
// on [0, 1]: y1 = x^2, y2 = x), and faults of the entries PROBDEF must write, chosen by MAUX(1):
//   0  none
//   1  FEQ(1,3) not written
//   2  FEQ(1,3) infinite
//   3  PEQ(1,1,2,4) a NaN of the problem's own, std::nan("")
//   4  PEQ(1,1,2,10) not written
//   5  BCOEF(1,1,1) not written, though the code of condition 1 names order 1
//   6  BVAL(2) minus infinity
//   7  FEQ(2,0) computed from the unwritten PEQ(2,1,0,0): twice it, negated
//   8  FEQ(1,5) a NaN of the processor's own, 0.0/0.0
//   9  KEQ(2,2,2) = 1, order 2 above MORD(2) = 1, with no PEQ(2,2,2,l): never read
//   10 a term of unknown 1 in condition 3 at BNODE = -2, dropped, with no BCOEF(3,1,0)
//   11 BCOEF(1,1,0) computed from the unwritten BCOEF(100,100,2), beyond the conditions and
//      unknowns of the run: twice it
// Input: R = 2, T = 3, MORD = (2, 1).
#include <cmath>
#include <limits>

#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const std::int32_t fault = MAUX(1);
  const double infinity = std::numeric_limits<double>::infinity();
  KEQ(1, 1, 2) = 1;
  KEQ(2, 2, 1) = 1;
  if (fault == 9) KEQ(2, 2, 2) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    if (!(fault == 4 && l == 10)) PEQ(1, 1, 2, l) = 1.0;
    PEQ(2, 2, 1, l) = 1.0;
    if (!(fault == 1 && l == 3)) FEQ(1, l) = 2.0;
    FEQ(2, l) = 1.0;
  }
  if (fault == 2) FEQ(1, 3) = infinity;
  if (fault == 3) PEQ(1, 1, 2, 4) = std::nan("");
  if (fault == 7) FEQ(2, 0) = -(2.0 * PEQ(2, 1, 0, 0));
  if (fault == 8) {
    const volatile double zero = 0.0;
    FEQ(1, 5) = zero / zero;
  }

  BCODE(1, 1) = 0.01888888;  // y1(A) and y1'(A)
  BCOEF(1, 1, 0) = fault == 11 ? 2.0 * BCOEF(100, 100, 2) : 1.0;
  if (fault != 5) BCOEF(1, 1, 1) = 0.0;
  BCODE(2, 1) = 0.18888888;  // y1'(A)
  BCOEF(2, 1, 1) = 1.0;
  BVAL(2) = fault == 6 ? -infinity : 0.0;
  BCODE(3, 2) = 0.08888888;  // y2(A)
  BCOEF(3, 2, 0) = 1.0;
  if (fault == 10) {
    BCODE(3, 1) = 0.08888888;
    BNODE(3, 1) = -2;
  }
}

}  // namespace qiro
