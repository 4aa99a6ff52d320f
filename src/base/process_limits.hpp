// What this process may use of the machine, read in this one place: the processors that size
// the teams of threads of the kernels, the assembly and the first write of a large table, and
// the memory that bounds the tables of a solve.
//
// A run may use the processors of its affinity mask (taskset, a container's cpuset), no more
// than the CPU quota of its control group allows (cgroup v2 cpu.max, or v1 cpu.cfs_quota_us
// over cpu.cfs_period_us, rounded up), unless OMP_NUM_THREADS names the count itself. Of these,
// the processors that other processes keep busy (their runnable threads, counted by the
// system) are not free: a run among many others, as in a parameter sweep, takes a small team
// that does not wait for processors the others hold. The solver sets OpenMP's thread count
// from free_processors() before each stage; the kernels start at most that many threads.
//
// A run may use the machine's physical memory, no more than the memory limit of its control
// groups (cgroup v2 memory.max, v1 memory.limit_in_bytes) allows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/control_groups.hpp"

namespace qiro {

// Processors this process may use: OMP_NUM_THREADS when it is set; otherwise the processors
// of the affinity mask, capped by the control group's CPU quota. At least 1.
int allowed_processors();

// The order below which no parallel loop of the program starts a team: every loop over the
// nodes, the unknowns or the rows of a table runs on one thread for fewer than this many.
inline constexpr std::int64_t kSmallestTeamOrder = 128;

// Sets the thread count of the parallel loops of a stage over a system of ORDER unknowns to
// free_processors() (OpenMP by itself takes the affinity mask, and neither the CPU quota nor
// the other processes' work). A stage below kSmallestTeamOrder starts no team: the system's
// files are then not read and the thread count is left as it is.
void use_free_processors(std::int64_t order);

// The allowed processors less those that other processes' runnable threads occupy at this
// moment: at least 1, at most allowed_processors(). With OMP_NUM_THREADS set, that count.
int free_processors();

// Within its lifetime, fixes for the thread that creates it the count that allowed_processors
// and free_processors give, as OMP_NUM_THREADS fixes it for the process: a caller's own choice
// for the solves it runs on that thread. Counts below 1 fix nothing.
class FixedProcessors {
 public:
  explicit FixedProcessors(int count);
  ~FixedProcessors();
  FixedProcessors(const FixedProcessors&) = delete;
  FixedProcessors& operator=(const FixedProcessors&) = delete;

 private:
  int previous_;
};

// The processors a quota allows, rounded up, from the text of a cgroup v2 cpu.max file
// ("max 100000" has no limit: empty; "150000 100000" allows 2).
std::optional<int> processors_of_cpu_max(std::string_view text);

// The same from the two numbers of cgroup v1 (a negative quota has no limit).
std::optional<int> processors_of_cfs_quota(long long quota, long long period);

// Runnable threads of the machine from the text of /proc/loadavg
// ("0.50 0.40 0.30 3/412 1234" gives 3).
std::optional<int> runnable_threads_of_loadavg(std::string_view text);

// The memory a run may use: the smaller of the machine's physical memory and the memory limit
// of the process's control groups.
struct UsableMemory {
  double bytes;
  bool set_by_groups;  // the groups' limit is the smaller (or both are equal)
};

// The memory this process may use; empty when neither the machine's memory nor a limit of its
// groups is known.
std::optional<UsableMemory> usable_memory();

// The smallest memory limit that the groups in GROUPS set (cgroup v2 memory.max, where "max"
// sets none; v1 memory.limit_in_bytes), in bytes; empty when none sets one.
std::optional<double> memory_limit_of_groups(const std::vector<GroupDirectory>& groups);

}  // namespace qiro
