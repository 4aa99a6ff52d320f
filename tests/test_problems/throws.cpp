// A problem definition that throws before it poses anything, the kind chosen by MAUX(1):
//   1  std::runtime_error("the table of coefficients is missing")
//   2  std::vector::at out of range (index 5 of a vector of 3)
//   3  an int, which is no std::exception
//   4  ProblemError with a text that holds a line feed, a tab and a byte that is not ASCII
//   5  std::bad_alloc
// and any other value refused with ProblemError("MAUX(1) must be 1 to 5").
// Input: R = 1, T = 2, MORD = 2.
#include <new>
#include <stdexcept>
#include <vector>

#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const std::vector<double> three(3, 1.0);
  switch (MAUX(1)) {
    case 1:
      throw std::runtime_error("the table of coefficients is missing");
    case 2:
      PEQ(1, 1, 2, 0) = three.at(5);
      break;
    case 3:
      throw 42;
    case 4:
      throw ProblemError("first line\nsecond\tline \xE9");
    case 5:
      throw std::bad_alloc();
    default:
      throw ProblemError("MAUX(1) must be 1 to 5");
  }
}

}  // namespace qiro
