// What the process may use: processors from the formats of the quota and load files and from
// the affinity mask, memory from the limits of control-group files.
#include "base/process_limits.hpp"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qiro {
namespace {

namespace fs = std::filesystem;

// The files' formats as the kernel documents them: cgroup v2 cpu.max is "QUOTA PERIOD" or
// "max PERIOD", v1 gives quota and period apart (-1 for none), /proc/loadavg's fourth field
// is "RUNNABLE/ALL".
TEST(Processors, QuotasAreReadAsProcessorsRoundedUp) {
  struct Case {
    std::string cpu_max;
    std::optional<int> processors;
  };
  const std::vector<Case> cases = {
      {"max 100000\n", std::nullopt}, {"200000 100000\n", 2}, {"150000 100000\n", 2},
      {"50000 100000\n", 1},          {"1500000 100000", 15}, {"", std::nullopt},
      {"100000\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(processors_of_cpu_max(c.cpu_max), c.processors) << '"' << c.cpu_max << '"';
  }
  EXPECT_EQ(processors_of_cfs_quota(-1, 100000), std::nullopt);
  EXPECT_EQ(processors_of_cfs_quota(300000, 100000), 3);
  EXPECT_EQ(processors_of_cfs_quota(250000, 100000), 3);
  EXPECT_EQ(processors_of_cfs_quota(1000, 100000), 1);
}

TEST(Processors, RunnableThreadsAreTheFourthFieldOfLoadavg) {
  EXPECT_EQ(runnable_threads_of_loadavg("0.50 0.40 0.30 3/412 1234\n"), 3);
  EXPECT_EQ(runnable_threads_of_loadavg("12.00 9.10 8.00 131/2000 99"), 131);
  EXPECT_EQ(runnable_threads_of_loadavg("0.50 0.40"), std::nullopt);
}

// With the affinity mask cut to two processors, a run may use two (or one, if only one of them
// exists), and never more processors are counted free than it may use.
TEST(Processors, TheAffinityMaskBoundsTheTeam) {
  if (std::getenv("OMP_NUM_THREADS") != nullptr) GTEST_SKIP() << "OMP_NUM_THREADS decides";
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int allowed = allowed_processors();
  const int free = free_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_LE(allowed, taken);
  EXPECT_GE(free, 1);
  EXPECT_LE(free, allowed);
  EXPECT_GE(allowed_processors(), allowed);
}

// Files of control groups in a directory of their own.
class GroupFiles {
 public:
  GroupFiles() {
    std::string pattern = (fs::temp_directory_path() / "qiro-groups-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~GroupFiles() { fs::remove_all(root_); }
  GroupDirectory group(const std::string& name, bool unified, const std::string& limit = "") {
    const fs::path directory = root_ / name;
    fs::create_directories(directory);
    if (!limit.empty()) {
      std::ofstream(directory / (unified ? "memory.max" : "memory.limit_in_bytes")) << limit;
    }
    return {directory.string(), unified};
  }

 private:
  fs::path root_;
};

TEST(Memory, LimitOfGroupFiles) {
  GroupFiles files;
  const GroupDirectory none_v2 = files.group("a", true, "max\n");
  const GroupDirectory limit_v2 = files.group("b", true, "536870912\n");
  const GroupDirectory no_file = files.group("c", true);
  const GroupDirectory none_v1 = files.group("d", false, "9223372036854771712\n");
  const GroupDirectory limit_v1 = files.group("e", false, "268435456\n");
  struct Case {
    const char* name;
    std::vector<GroupDirectory> groups;
    std::optional<double> limit;
  };
  const Case cases[] = {
      {"no groups", {}, std::nullopt},
      {"v2 max", {none_v2}, std::nullopt},
      {"no file", {no_file}, std::nullopt},
      {"v2 limit below a group without one", {none_v2, limit_v2, no_file}, 536870912.0},
      {"v1 without a limit", {none_v1}, 9223372036854771712.0},
      {"the smaller of v1 and v2", {limit_v2, none_v1, limit_v1}, 268435456.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(memory_limit_of_groups(c.groups), c.limit);
  }
}

}  // namespace
}  // namespace qiro
