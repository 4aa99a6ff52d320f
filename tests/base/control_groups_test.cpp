// The directories of a process's control groups, from the lines of /proc/self/cgroup as the
// kernel documents them: "0::PATH" for the unified hierarchy, "ID:CONTROLLERS:PATH" for v1.
#include "base/control_groups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiro {
namespace {

std::vector<std::string> paths_of(const std::vector<GroupDirectory>& directories, bool unified) {
  std::vector<std::string> paths;
  for (const GroupDirectory& d : directories) {
    if (d.unified == unified) paths.push_back(d.path);
  }
  return paths;
}

TEST(ControlGroups, DirectoriesOfTheGroupAndTheGroupsAboveIt) {
  struct Case {
    const char* name;
    std::string groups;
    std::vector<std::string> unified;
    std::vector<std::string> v1;
  };
  const Case cases[] = {
      {"a container's own group as the root", "0::/\n", {"/cg"}, {}},
      {"a nested unified group", "0::/user.slice/run-1.scope\n",
       {"/cg", "/cg/user.slice/run-1.scope", "/cg/user.slice"}, {}},
      {"a v1 memory hierarchy beside the unified one",
       "9:name=systemd:/\n4:memory:/jobs/a1\n1:cpu:/\n0::/\n",
       {"/cg"}, {"/cg/memory", "/cg/memory/jobs/a1", "/cg/memory/jobs"}},
      {"memory mounted with another controller", "3:memory,hugetlb:/x\n", {},
       {"/cg/memory,hugetlb", "/cg/memory,hugetlb/x", "/cg/memory", "/cg/memory/x"}},
      {"other controllers only", "5:cpu,cpuacct:/x\n2:pids:/\n", {}, {}},
      {"lines that are not groups", "garbage\n\n7\n0::/\n", {"/cg"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GroupDirectory> directories = group_directories(c.groups, "/cg", "memory");
    EXPECT_EQ(paths_of(directories, true), c.unified);
    EXPECT_EQ(paths_of(directories, false), c.v1);
  }
}

// A file that opens but cannot be read (a directory: EISDIR; a thread's stat file after the
// thread ended: ESRCH) is a file that cannot be read, not an exception.
TEST(ControlGroups, FileTextOfWhatCannotBeRead) {
  EXPECT_EQ(file_text(::testing::TempDir()), std::nullopt);
  EXPECT_EQ(file_text(::testing::TempDir() + "/no-such-file-here"), std::nullopt);
  const auto own = file_text("/proc/self/stat");
  ASSERT_TRUE(own.has_value());
  EXPECT_NE(own->find(')'), std::string::npos);
}

TEST(ControlGroups, LeadingNumbers) {
  EXPECT_EQ(leading_number("9223372036854771712\n"), 9223372036854771712LL);
  EXPECT_EQ(leading_number("  536870912"), 536870912LL);
  EXPECT_EQ(leading_number("max\n"), std::nullopt);
  EXPECT_EQ(leading_number(""), std::nullopt);
}

}  // namespace
}  // namespace qiro
