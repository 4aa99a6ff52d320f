/*
 * Computes the bytes of a solve from its sizes alone and refuses the run when they exceed the
 * memory it may use. Two routines count, one for the full system and one for the local-rule
 * system, and the matching require routine hands the total to require_bytes, which makes the
 * comparison and throws. To protect a run, the check has to come before the tables are created.
 */
#include "solver/storage.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "base/limits.hpp"
#include "base/process_limits.hpp"
#include "base/run_end.hpp"
#include "kernels/kernels.hpp"

namespace qiro {

namespace {

// A double, as kInteger is, so that every product led by one of them is formed in floating point
// and large sizes cannot overflow an integer.
constexpr double kReal = sizeof(double);
// Tables smaller than this are not checked against the memory the run may use: the loaded
// program itself occupies more, so that a run allowed less could not have started, and the
// check reads the files of the control groups.
constexpr double kUncheckedBytes = 1 << 20;
constexpr double kInteger = sizeof(std::int32_t);

// Rounds up to whole mebibytes: 1572864 bytes, or 1.5 MiB, read as 2 MiB.
std::string mebibytes(double bytes) {
  return std::to_string(static_cast<long long>(std::ceil(bytes / 1048576.0))) + " MiB";
}

}  // namespace

SolveStorage storage_of_solve(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T,
                              std::int64_t NT) {
  const double r = static_cast<double>(R), orders = static_cast<double>(MM) + 1.0;
  const double nodes = static_cast<double>(N) + 1.0, t = static_cast<double>(T);
  const double nt = static_cast<double>(NT);
  const double square = nodes * nodes;
  SolveStorage storage;
  // C1 grows with the square of NT: R = 2, N = 999 and T = 4 give NT = 2004, and C1 alone takes 8
  // * 2004 * 2004 = 32128128 bytes.
  storage.tables = kInteger * r * r * orders                      // KEQ
                   + kReal * r * r * orders * nodes               // PEQ
                   + kReal * r * nodes                            // FEQ
                   + kReal * t * r                                // BCODE
                   + kReal * kMaxConditions * kMaxUnknowns * orders  // BCOEF
                   + kReal * t                                    // BVAL
                   + kInteger * t * kMaxUnknowns                  // BNODE
                   + kReal * nt * nt                              // C1
                   + kReal * nt                                   // RHS
                   + kReal * square                               // AINT
                   + kReal * nodes * orders                       // XPOW
                   + kReal * r * orders * nodes                   // YSOL
                   + 2 * kReal * nodes;                           // VEC, WRK
  storage.powers = kReal * square * static_cast<double>(MM);
  storage.linsol_work = linsol_work_bytes(NT, 1);
  return storage;
}

double storage_of_local_rule_solve(std::int64_t R, std::int64_t MM, std::int64_t N,
                                   std::int64_t T) {
  const double r = static_cast<double>(R), orders = static_cast<double>(MM) + 1.0;
  const double nodes = static_cast<double>(N) + 1.0, t = static_cast<double>(T);
  // The T values count at every node here, not once as in NT: R = 2, T = 3 and N = 9 give n = 10 *
  // 5 = 50, where NT would be 23.
  const double n = nodes * (r + t);
  // For those sizes, 10 * (2 * 5 + 6 * 3) + 3 * 5 * 5 = 355 entries.
  const double entries = nodes * (r * (r + t) + 6 * t) + t * (r + t) * 5;
  const double problem = kInteger * r * r * orders                      // KEQ
                         + kReal * r * r * orders * nodes               // PEQ
                         + kReal * r * nodes                            // FEQ
                         + kReal * t * r                                // BCODE
                         + kReal * kMaxConditions * kMaxUnknowns * orders  // BCOEF
                         + kReal * t                                    // BVAL
                         + kInteger * t * kMaxUnknowns                  // BNODE
                         + kReal * r * orders * nodes;                  // YSOL
  // Ai and Ax, their 64-bit copies, Ap twice, b and x.
  const double system = entries * (kInteger + kReal + 8) + n * (kInteger + 8 + 2 * kReal);
  return problem + system;
}

void require_bytes(double bytes, const char* what) {
  if (bytes < kUncheckedBytes) return;
  const std::optional<UsableMemory> available = usable_memory();
  // When the usable memory cannot be determined the request passes, and so does one that exactly
  // equals the limit.
  if (!available || bytes <= available->bytes) return;
  throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                     std::string(what) + " need " + mebibytes(bytes) + ", more than the " +
                         mebibytes(available->bytes) +
                         (available->set_by_groups ? " that the memory limit of the run allows"
                                                   : " of the machine's memory"));
}

void require_storage(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T,
                     std::int64_t NT) {
  // The peak adds only the larger of the two temporary parts: tables of 100 MiB, powers of 40 and
  // work storage of 60 ask for 160, not 200.
  require_bytes(storage_of_solve(R, MM, N, T, NT).peak(), "the tables of the solve");
}

void require_local_rule_storage(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T) {
  require_bytes(storage_of_local_rule_solve(R, MM, N, T), "the tables of the solve");
}

}  // namespace qiro
