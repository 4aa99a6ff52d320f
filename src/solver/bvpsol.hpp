// The solver entry: derives the order of the global system and the largest derivative order,
// writes the header block on its first call, and hands the problem to TORVEX.
#pragma once

#include <cstdint>

#include "base/table.hpp"
#include "solver/torvex.hpp"

namespace qiro {

//   A, B    in  ends of the interval
//   R       in  number of equations
//   T       in  number of boundary conditions
//   MPT     in  print level
//   MDL     in  integration rule
//   N       in  number of subintervals
//   MORD    in  (1:R) highest derivative order of each unknown
//   MAUX    in  (1:R) handed to the problem definition
// Throws RunTimeError F6773, before the header block is written, when the order of the system
// does not fit a 32-bit integer or the storage of the solve exceeds the memory the run may use;
// RunRejected, before it too, when N is too small for the local rules of CHANNELS.rule_order.
void BVPSOL(const double& A, const double& B, const std::int32_t& R, const std::int32_t& T,
            const std::int32_t& MPT, const std::int32_t& MDL, const std::int32_t& N,
            const Table<std::int32_t, 1>& MORD, const Table<std::int32_t, 1>& MAUX,
            RunChannels& channels);

}  // namespace qiro
