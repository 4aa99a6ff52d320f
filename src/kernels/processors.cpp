/*
 * Sizes a thread team from the affinity mask, the control group's CPU quota and the machine's
 * current load. Small readers fetch text from /proc and /sys/fs/cgroup, and separate parsers turn
 * it into optional numbers; an empty optional means that a source sets no limit or could not be
 * read, and it is passed over rather than reported. The allowed count comes first, and the
 * runnable threads of other processes are then taken off it. Nothing is cached, so a new call sees
 * the load of its own moment.
 */
#include "kernels/processors.hpp"

#include <dirent.h>
#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qiro {

namespace {

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number at the start of TEXT (after blanks), or empty.
std::optional<long long> leading_number(std::string_view text) {
  // from_chars does not skip blanks itself, so the start is found first.
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return std::nullopt;
  long long value = 0;
  // Parsing stops at the first character that is not a digit: "3/412" gives 3, while "max" is an
  // error and gives empty.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Empty means no limit here, so it gives way to a number and results only from two empties.
std::optional<int> smaller(std::optional<int> a, std::optional<int> b) {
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

// The smallest quota of the control group PATH (below MOUNT) and of every group above it, read
// with QUOTA_AT; the mount itself stands for the group when the path is not visible there (a
// container sees its own group as the root).
template <class QuotaAt>
std::optional<int> quota_of_groups(const std::string& mount, std::string path, QuotaAt quota_at) {
  std::optional<int> quota = quota_at(mount);
  // For "/a/b" this reads MOUNT/a/b, then MOUNT/a, and stops at the empty path, the mount having
  // been read above.
  while (!path.empty() && path != "/") {
    quota = smaller(quota, quota_at(mount + path));
    path.erase(path.find_last_of('/'));
  }
  return quota;
}

// The CPU quota of this process's control groups, as processors.
std::optional<int> quota_processors() {
  std::ifstream groups("/proc/self/cgroup");
  std::optional<int> quota;
  for (std::string line; std::getline(groups, line);) {
    // A line reads id:controllers:path; only the first two colons separate, so the path may
    // contain more.
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    // The cgroup v2 entry names no controllers, as in "0::/path".
    if (controllers.empty()) {
      quota = smaller(quota, quota_of_groups("/sys/fs/cgroup", path, cpu_max_at));
      continue;
    }
    std::string_view rest = controllers;
    bool has_cpu = false;
    // Whole names are compared, so that "cpuset" or "cpuacct" does not pass for "cpu".
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      has_cpu = has_cpu || rest.substr(0, comma) == "cpu";
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (has_cpu) {
      // The hierarchy may be mounted under its full controller list or as plain cpu; a directory
      // that is absent yields empty and changes nothing.
      quota = smaller(quota, quota_of_groups("/sys/fs/cgroup/" + controllers, path, cfs_quota_at));
      quota = smaller(quota, quota_of_groups("/sys/fs/cgroup/cpu", path, cfs_quota_at));
    }
  }
  return quota;
}

bool thread_count_is_set() { return std::getenv("OMP_NUM_THREADS") != nullptr; }

// Threads of this process that are runnable now.
int own_runnable_threads() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 1;
  int runnable = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const auto stat = file_text(std::string("/proc/self/task/") + entry->d_name + "/stat");
    // A thread may end between the listing and this read; it is then not counted.
    if (!stat) continue;
    // The thread's name stands in parentheses and may itself hold blanks or ')', so the state
    // letter is located from the last one.
    const std::size_t name_end = stat->rfind(')');
    if (name_end != std::string::npos && name_end + 2 < stat->size() && (*stat)[name_end + 2] == 'R') {
      ++runnable;
    }
  }
  closedir(tasks);
  return std::max(runnable, 1);
}

}  // namespace

std::optional<int> processors_of_cpu_max(std::string_view text) {
  const auto quota = leading_number(text);
  if (!quota) return std::nullopt;
  const std::size_t blank = text.find(' ', text.find_first_not_of(" \t\n"));
  if (blank == std::string_view::npos) return std::nullopt;
  const auto period = leading_number(text.substr(blank));
  if (!period) return std::nullopt;
  return processors_of_cfs_quota(*quota, *period);
}

std::optional<int> processors_of_cfs_quota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounds up in integers: 150000 over 100000 gives 249999 / 100000 = 2.
  return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<int> runnable_threads_of_loadavg(std::string_view text) {
  std::size_t field = 0;
  // Steps to the blank after the third field: in "0.50 0.40 0.30 3/412 1234" field becomes 4, 9,
  // then 14, and the number read from there is 3.
  for (int f = 0; f < 3; ++f) {
    field = text.find(' ', text.find_first_not_of(' ', field));
    if (field == std::string_view::npos) return std::nullopt;
  }
  const auto runnable = leading_number(text.substr(field));
  if (!runnable) return std::nullopt;
  return static_cast<int>(*runnable);
}

int allowed_processors() {
  if (thread_count_is_set()) return std::max(1, omp_get_max_threads());
  cpu_set_t mask;
  int processors = omp_get_num_procs();
  // If the mask cannot be read, OpenMP's processor count stands.
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) processors = CPU_COUNT(&mask);
  const std::optional<int> quota = quota_processors();
  if (quota) processors = std::min(processors, *quota);
  return std::max(1, processors);
}

void use_free_processors() { omp_set_num_threads(free_processors()); }

int free_processors() {
  const int allowed = allowed_processors();
  if (thread_count_is_set()) return allowed;
  const auto loadavg = file_text("/proc/loadavg");
  const std::optional<int> runnable = loadavg ? runnable_threads_of_loadavg(*loadavg) : std::nullopt;
  if (!runnable) return allowed;
  // The system's count includes this process's own threads. The two counts are taken at different
  // moments, so their difference can fall below 0. With 8 allowed, 5 runnable and 2 of them own, 3
  // are others and 5 processors are free.
  const int others = std::max(0, *runnable - own_runnable_threads());
  return std::clamp(allowed - others, 1, allowed);
}

}  // namespace qiro
