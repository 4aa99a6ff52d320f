// How many processors a run may use, and how many of them are free at the moment: the sizes
// of the teams of threads that the kernels start.
//
// A run may use the processors of its affinity mask (taskset, a container's cpuset), no more
// than the CPU quota of its control group allows (cgroup v2 cpu.max, or v1 cpu.cfs_quota_us
// over cpu.cfs_period_us, rounded up), unless OMP_NUM_THREADS names the count itself. Of these,
// the processors that other processes keep busy (their runnable threads, counted by the
// system) are not free: a run among many others, as in a parameter sweep, takes a small team
// that does not wait for processors the others hold. The solver sets OpenMP's thread count
// from free_processors() before each stage; the kernels start at most that many threads.
#pragma once

#include <optional>
#include <string_view>

namespace qiro {

// Processors this process may use: OMP_NUM_THREADS when it is set; otherwise the processors
// of the affinity mask, capped by the control group's CPU quota. At least 1.
int allowed_processors();

// Sets the thread count of the parallel loops that follow to free_processors() (OpenMP by
// itself takes the affinity mask, and neither the CPU quota nor the other processes' work).
void use_free_processors();

// The allowed processors less those that other processes' runnable threads occupy at this
// moment: at least 1, at most allowed_processors(). With OMP_NUM_THREADS set, that count.
int free_processors();

// The processors a quota allows, rounded up, from the text of a cgroup v2 cpu.max file
// ("max 100000" has no limit: empty; "150000 100000" allows 2).
std::optional<int> processors_of_cpu_max(std::string_view text);

// The same from the two numbers of cgroup v1 (a negative quota has no limit).
std::optional<int> processors_of_cfs_quota(long long quota, long long period);

// Runnable threads of the machine from the text of /proc/loadavg
// ("0.50 0.40 0.30 3/412 1234" gives 3).
std::optional<int> runnable_threads_of_loadavg(std::string_view text);

}  // namespace qiro
