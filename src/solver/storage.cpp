#include "solver/storage.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/limits.hpp"
#include "base/run_end.hpp"
#include "kernels/kernels.hpp"

namespace qiro {

namespace {

constexpr double kReal = sizeof(double);
constexpr double kInteger = sizeof(std::int32_t);

std::optional<double> smaller(std::optional<double> a, std::optional<double> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The limit that one group's directory sets.
std::optional<double> memory_limit_at(const GroupDirectory& group) {
  const auto text = file_text(group.path + (group.unified ? "/memory.max" : "/memory.limit_in_bytes"));
  if (!text) return std::nullopt;
  const auto bytes = leading_number(*text);
  if (!bytes) return std::nullopt;
  return static_cast<double>(*bytes);
}

std::optional<double> physical_memory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<double>(pages) * static_cast<double>(page_size);
}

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

std::optional<double> memory_limit_of_groups(const std::vector<GroupDirectory>& groups) {
  std::optional<double> limit;
  for (const GroupDirectory& group : groups) limit = smaller(limit, memory_limit_at(group));
  return limit;
}

void require_storage(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T,
                     std::int64_t NT) {
  const double needed = storage_of_solve(R, MM, N, T, NT).peak();
  const std::optional<double> group_limit = memory_limit_of_groups(own_group_directories("memory"));
  const std::optional<double> available = smaller(physical_memory(), group_limit);
  if (!available || needed <= *available) return;
  const bool by_group = group_limit && *group_limit == *available;
  throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                     "the tables of the solve need " + mebibytes(needed) + ", more than the " +
                         mebibytes(*available) +
                         (by_group ? " that the memory limit of the run allows"
                                   : " of the machine's memory"));
}

}  // namespace qiro
