// y'' = 2 on [A,B] with y(A) = 0 and y(x(15)) = x(15)^2: a condition that names its node by
// number, so that the problem is posed only for N >= 15. Exact solution y = x^2 when A = 0.
// Input: R = 1, T = 2, MORD = 2, N >= 15.
#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& /*R*/,
             const std::int32_t& /*MM*/, const std::int32_t& N, const std::int32_t& /*T*/,
             const IntVector& /*MAUX*/, CheckedTable<std::int32_t, 3>& KEQ,
             CheckedTable<double, 4>& PEQ, CheckedTable<double, 2>& FEQ,
             CheckedTable<double, 2>& BCODE, CheckedTable<double, 3>& BCOEF,
             CheckedTable<std::int32_t, 2>& BNODE, CheckedTable<double, 1>& BVAL) {
  KEQ(1, 1, 2) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    PEQ(1, 1, 2, l) = 1.0;
    FEQ(1, l) = 2.0;
  }
  BCODE(1, 1) = 0.08888888;
  BNODE(1, 1) = 0;
  BCOEF(1, 1, 0) = 1.0;
  BVAL(1) = 0.0;

  const std::int32_t node = 15;
  const double x = A + node * ((B - A) / N);
  BCODE(2, 1) = 0.08888888;
  BNODE(2, 1) = node;
  BCOEF(2, 1, 0) = 1.0;
  BVAL(2) = x * x;
}

}  // namespace qiro
