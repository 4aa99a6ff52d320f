/*
 * Works out how many threads and how much memory the process may use, by taking the smallest of
 * the limits it can read. An empty optional means that a source sets no limit or cannot be read,
 * and it drops out of the minimum. For processors, a count fixed on the thread comes before
 * OMP_NUM_THREADS, and that before the affinity mask and the quota; only in the last case is the
 * load of other processes subtracted.
 */
#include "base/process_limits.hpp"

#include <dirent.h>
#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qiro {

namespace {

template <class Number>
std::optional<Number> smaller(std::optional<Number> a, std::optional<Number> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The quota of the cgroup v1 "cpu" controller at DIRECTORY, when it has one.
std::optional<int> cfs_quota_at(const std::string& directory) {
  const auto quota = file_text(directory + "/cpu.cfs_quota_us");
  const auto period = file_text(directory + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  const auto q = leading_number(*quota);
  const auto p = leading_number(*period);
  if (!q || !p) return std::nullopt;
  return processors_of_cfs_quota(*q, *p);
}

std::optional<int> cpu_max_at(const std::string& directory) {
  const auto text = file_text(directory + "/cpu.max");
  return text ? processors_of_cpu_max(*text) : std::nullopt;
}

// The CPU quota of this process's control groups and of the groups above them, as processors.
std::optional<int> quota_processors() {
  std::optional<int> quota;
  for (const GroupDirectory& group : own_group_directories("cpu")) {
    quota = smaller(quota, group.unified ? cpu_max_at(group.path) : cfs_quota_at(group.path));
  }
  return quota;
}

// The count that a FixedProcessors of this thread fixes, 0 where none does.
thread_local int fixed_processors = 0;

// Only the presence of the variable counts here; its value comes through the OpenMP runtime.
bool thread_count_is_set() { return std::getenv("OMP_NUM_THREADS") != nullptr; }

// Threads of this process that are runnable now.
int own_runnable_threads() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 1;
  int runnable = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const auto stat = file_text(std::string("/proc/self/task/") + entry->d_name + "/stat");
    if (!stat) continue;
    // A thread's name stands in parentheses and may itself hold blanks or parentheses, so the
    // state letter is sought after the last one: "12 (a) b) R 1" gives R.
    const std::size_t name_end = stat->rfind(')');
    if (name_end != std::string::npos && name_end + 2 < stat->size() && (*stat)[name_end + 2] == 'R') {
      ++runnable;
    }
  }
  closedir(tasks);
  // The calling thread is itself running, so the count is at least 1 even if no file could be
  // read.
  return std::max(runnable, 1);
}

// The memory limit that one group's directory sets.
std::optional<double> memory_limit_at(const GroupDirectory& group) {
  // The text "max" holds no number and so yields empty.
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

}  // namespace

std::optional<int> processors_of_cpu_max(std::string_view text) {
  const auto quota = leading_number(text);
  if (!quota) return std::nullopt;
  // Blanks before the quota are skipped first, so that the blank found is the one that ends it and
  // the period follows.
  const std::size_t blank = text.find(' ', text.find_first_not_of(" \t\n"));
  if (blank == std::string_view::npos) return std::nullopt;
  const auto period = leading_number(text.substr(blank));
  if (!period) return std::nullopt;
  return processors_of_cfs_quota(*quota, *period);
}

std::optional<int> processors_of_cfs_quota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and 50000 over 100000 gives 1.
  return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<int> runnable_threads_of_loadavg(std::string_view text) {
  std::size_t field = 0;
  // Each pass moves to the blank that ends one load average. After three, the rest is " 3/412
  // 1234", whose leading number stops at the slash.
  for (int f = 0; f < 3; ++f) {
    field = text.find(' ', text.find_first_not_of(' ', field));
    if (field == std::string_view::npos) return std::nullopt;
  }
  const auto runnable = leading_number(text.substr(field));
  if (!runnable) return std::nullopt;
  return static_cast<int>(*runnable);
}

// The earlier count is saved even when COUNT is below 1, so nested objects restore correctly if
// they end in reverse order. The variable is per thread, so the object must be destroyed on the
// thread that created it.
FixedProcessors::FixedProcessors(int count) : previous_(fixed_processors) {
  if (count >= 1) fixed_processors = count;
}

FixedProcessors::~FixedProcessors() { fixed_processors = previous_; }

int allowed_processors() {
  if (fixed_processors > 0) return fixed_processors;
  if (thread_count_is_set()) return std::max(1, omp_get_max_threads());
  cpu_set_t mask;
  // This count stands only if the affinity call fails.
  int processors = omp_get_num_procs();
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) processors = CPU_COUNT(&mask);
  const std::optional<int> quota = quota_processors();
  if (quota) processors = std::min(processors, *quota);
  return std::max(1, processors);
}

void use_free_processors(std::int64_t order) {
  // The setting applies to parallel regions that the calling thread starts later, so this must run
  // on that thread.
  if (order >= kSmallestTeamOrder) omp_set_num_threads(free_processors());
}

int free_processors() {
  const int allowed = allowed_processors();
  if (fixed_processors > 0 || thread_count_is_set()) return allowed;
  const auto loadavg = file_text("/proc/loadavg");
  const std::optional<int> runnable = loadavg ? runnable_threads_of_loadavg(*loadavg) : std::nullopt;
  if (!runnable) return allowed;
  // The system's count includes this process's own threads, which are taken out. The two readings
  // come from different moments, so the difference can be negative and is held at 0. With 8
  // allowed, 6 runnable and 1 own, 5 are busy and 3 remain; with 12 runnable the result is 1.
  const int others = std::max(0, *runnable - own_runnable_threads());
  return std::clamp(allowed - others, 1, allowed);
}

std::optional<double> memory_limit_of_groups(const std::vector<GroupDirectory>& groups) {
  std::optional<double> limit;
  for (const GroupDirectory& group : groups) limit = smaller(limit, memory_limit_at(group));
  return limit;
}

std::optional<UsableMemory> usable_memory() {
  const std::optional<double> group_limit = memory_limit_of_groups(own_group_directories("memory"));
  const std::optional<double> available = smaller(physical_memory(), group_limit);
  if (!available) return std::nullopt;
  // Exact comparison of doubles works because the minimum is a copy of one of its two inputs. If
  // the physical memory is unknown, the groups' limit is the result and the flag is true.
  return UsableMemory{*available, group_limit && *group_limit == *available};
}

}  // namespace qiro
