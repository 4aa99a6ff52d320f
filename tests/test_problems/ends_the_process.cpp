// A problem definition that ends the process while the run is inside the solve, after the
// header block of the report was written: it raises the signal that MAUX(1) names (1 SIGTERM,
// 2 SIGHUP, 3 SIGINT, 4 SIGKILL, 5 SIGABRT through std::abort, as a crash would).
// Input: R = 1, T = 2, MORD = 2.
#include <csignal>
#include <cstdlib>

#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  switch (MAUX(1)) {
    case 1:
      std::raise(SIGTERM);
      break;
    case 2:
      std::raise(SIGHUP);
      break;
    case 3:
      std::raise(SIGINT);
      break;
    case 4:
      std::raise(SIGKILL);
      break;
    default:
      std::abort();
  }
}

}  // namespace qiro
