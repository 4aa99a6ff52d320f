// y'' = 0 on [A,B] with only one of its two conditions posed: the second condition row stays
// empty and the global system is singular. Input: R = 1, T = 2, MORD = 2.
#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& /*A*/, const double& /*B*/, const std::int32_t& /*R*/,
             const std::int32_t& /*MM*/, const std::int32_t& N, const std::int32_t& /*T*/,
             const IntVector& /*MAUX*/, CheckedTable<std::int32_t, 3>& KEQ,
             CheckedTable<double, 4>& PEQ, CheckedTable<double, 2>& FEQ,
             CheckedTable<double, 2>& BCODE, CheckedTable<double, 3>& BCOEF,
             CheckedTable<std::int32_t, 2>& /*BNODE*/, CheckedTable<double, 1>& BVAL) {
  KEQ(1, 1, 2) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    PEQ(1, 1, 2, l) = 1.0;
    FEQ(1, l) = 0.0;
  }
  BCODE(1, 1) = 0.08888888;
  BCOEF(1, 1, 0) = 1.0;
  BVAL(1) = 1.0;
}

}  // namespace qiro
