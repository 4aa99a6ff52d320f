// The control groups of this process, whose files set limits on what it may use: the CPU
// quota and the memory limit, which process_limits.hpp reads from them.
//
// /proc/self/cgroup names the group of the process in each hierarchy: "0::PATH" in the unified
// hierarchy (cgroup v2, mounted at /sys/fs/cgroup), "ID:CONTROLLERS:PATH" in a v1 hierarchy
// (mounted at /sys/fs/cgroup/CONTROLLERS, or at /sys/fs/cgroup/CONTROLLER for each of them).
// A limit holds for a group and every group below it, so the limit in force is the smallest
// that the group and the groups above it set; a container that sees its own group as the root
// of the hierarchy finds it at the mount itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiro {

// The contents of the file at PATH, or empty when it cannot be opened or read.
std::optional<std::string> file_text(const std::string& path);

// The number at the start of TEXT (after blanks), or empty.
std::optional<long long> leading_number(std::string_view text);

// A directory of a group of this process, or of a group above it.
struct GroupDirectory {
  std::string path;
  bool unified;  // a group of the unified hierarchy (v2); else of a v1 hierarchy
};

// The directories of the groups that hold this process, and of every group above them, in the
// unified hierarchy and in each v1 hierarchy that has CONTROLLER ("cpu", "memory"): for each
// hierarchy the mount itself first, then the process's own group and its ancestors.
//   groups      the text of /proc/self/cgroup
//   root        where the hierarchies are mounted (/sys/fs/cgroup)
//   controller  the v1 controller whose files hold the limit
std::vector<GroupDirectory> group_directories(std::string_view groups, const std::string& root,
                                              std::string_view controller);

// group_directories for this process, from /proc/self/cgroup and /sys/fs/cgroup.
std::vector<GroupDirectory> own_group_directories(std::string_view controller);

}  // namespace qiro
