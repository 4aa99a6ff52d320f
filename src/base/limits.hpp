// The limits of the data model: the fixed extents of the condition tables BCOEF (1:100, 1:100,
// 0:MM) and BNODE (1:T, 1:100), which bound the number of conditions and of unknowns.
#pragma once

#include <cstdint>

namespace qiro {

inline constexpr std::int32_t kMaxUnknowns = 100;    // R, and the unknown extent of BCOEF, BNODE
inline constexpr std::int32_t kMaxConditions = 100;  // T, and the condition extent of BCOEF

}  // namespace qiro
