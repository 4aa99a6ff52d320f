/*
 * Prepares one solve and hands it to TORVEX: it derives the order of the global system and the
 * largest entry of MORD, and writes the header block once per process. An order that does not fit
 * throws before anything is written.
 */
#include "driver/bvpsol.hpp"

#include <limits>

#include "report/report_layout.hpp"
#include "solver/run_end.hpp"

namespace qiro {

namespace {

// Kept from one call to the next: the header block is written on the first call only.
std::int32_t NCALL = 0;

std::int32_t order_of_system(std::int32_t N, std::int32_t R, std::int32_t T) {
  // Widened to 64 bits before the product, which could overflow in 32. N = 3, R = 2, T = 1 gives 4
  // * 2 + 1 = 9.
  const std::int64_t NT = (std::int64_t{N} + 1) * R + T;
  if (NT > std::numeric_limits<std::int32_t>::max() ||
      NT < std::numeric_limits<std::int32_t>::min()) {
    throw RunTimeError(6773, Operation::Allocate, "",
                       "the global system is too large: its order exceeds 2147483647");
  }
  return static_cast<std::int32_t>(NT);
}

std::int32_t largest_order(std::int32_t R, const Table<std::int32_t, 1>& MORD) {
  // Starting from 1 keeps the result at least 1, even when R is 0.
  std::int32_t MM = 1;
  for (std::int32_t j = 1; j <= R; ++j) {
    if (MORD(j) > MM) MM = MORD(j);
  }
  return MM;
}

}  // namespace

void BVPSOL(const double& A, const double& B, const std::int32_t& R, const std::int32_t& T,
            const std::int32_t& MPT, const std::int32_t& MDL, const std::int32_t& N,
            const Table<std::int32_t, 1>& MORD, const Table<std::int32_t, 1>& MAUX,
            RunChannels& channels) {
  const std::int32_t NT = order_of_system(N, R, T);
  const std::int32_t MM = largest_order(R, MORD);
  if (NCALL < 1) write_header_block(channels.report, A, B, R, MM, T, N, MDL, MPT);
  NCALL = NCALL + 1;
  TORVEX(A, B, R, MM, N, T, MORD, MAUX, MPT, MDL, NT, channels);
}

}  // namespace qiro
