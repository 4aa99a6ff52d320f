#include "solver/bvpsol.hpp"

#include <limits>
#include <string>

#include "base/run_end.hpp"
#include "report/report_layout.hpp"
#include "solver/storage.hpp"

namespace qiro {

namespace {

// The number of calls of BVPSOL so far in this run, 0 at program start and kept from one call
// to the next: the header block and the parameter echo are written on the first call only, so
// that a second call within the same run adds its results to the same report without a
// second header.
std::int32_t NCALL = 0;

std::int32_t order_of_system(std::int32_t N, std::int32_t R, std::int32_t T) {
  const std::int64_t NT = (std::int64_t{N} + 1) * R + T;
  if (NT > std::numeric_limits<std::int32_t>::max() ||
      NT < std::numeric_limits<std::int32_t>::min()) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                       "the global system is too large: its order exceeds 2147483647");
  }
  return static_cast<std::int32_t>(NT);
}

std::int32_t largest_order(std::int32_t R, const Table<std::int32_t, 1>& MORD) {
  std::int32_t MM = 1;
  for (std::int32_t j = 1; j <= R; ++j) {
    if (MORD(j) > MM) MM = MORD(j);
  }
  return MM;
}

// The local rules of order P interpolate at P nodes: the run needs N >= P-1.
void check_rule_fits(std::int32_t rule_order, std::int32_t N) {
  if (rule_order == 0 || N >= rule_order - 1) return;
  throw RunRejected(" order " + std::to_string(rule_order) + " needs n of at least " +
                    std::to_string(rule_order - 1));
}

}  // namespace

void BVPSOL(const double& A, const double& B, const std::int32_t& R, const std::int32_t& T,
            const std::int32_t& MPT, const std::int32_t& MDL, const std::int32_t& N,
            const Table<std::int32_t, 1>& MORD, const Table<std::int32_t, 1>& MAUX,
            RunChannels& channels) {
  const std::int32_t NT = order_of_system(N, R, T);
  const std::int32_t MM = largest_order(R, MORD);
  check_rule_fits(channels.rule_order, N);
  // The local-rule path's factors are bounded only by the analysis of its system, after the
  // header: here its tables and the system are counted.
  if (channels.path == SolvePath::kGlobalMatrix) {
    require_storage(R, MM, N, T, NT);
  } else {
    require_local_rule_storage(R, MM, N, T);
  }
  if (NCALL < 1) write_header_block(channels.report, A, B, R, MM, T, N, MDL, MPT);
  NCALL = NCALL + 1;
  TORVEX(A, B, R, MM, N, T, MORD, MAUX, MPT, MDL, NT, channels);
}

}  // namespace qiro
