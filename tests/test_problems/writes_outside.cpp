// A problem definition that writes a coefficient of order 3 while the largest order is 2.
// Input: R = 1, T = 2, MORD = 2.
#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& /*A*/, const double& /*B*/, const std::int32_t& /*R*/,
             const std::int32_t& /*MM*/, const std::int32_t& /*N*/, const std::int32_t& /*T*/,
             const IntVector& /*MAUX*/, CheckedTable<std::int32_t, 3>& KEQ,
             CheckedTable<double, 4>& PEQ, CheckedTable<double, 2>& /*FEQ*/,
             CheckedTable<double, 2>& /*BCODE*/, CheckedTable<double, 3>& /*BCOEF*/,
             CheckedTable<std::int32_t, 2>& /*BNODE*/, CheckedTable<double, 1>& /*BVAL*/) {
  KEQ(1, 1, 2) = 1;
  PEQ(1, 1, 3, 0) = 1.0;
}

}  // namespace qiro
