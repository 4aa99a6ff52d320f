/*
 * Finds the directories whose limit files may bind the process, and reads small files and the
 * numbers in them. Each line of the groups text is split at its first two colons, matched against
 * the wanted controller and expanded into the mount, the group and its ancestors. Directories are
 * listed without checking that they exist, so a caller must take an unreadable file there as no
 * limit.
 */
#include "base/control_groups.hpp"

#include <charconv>
#include <fstream>
#include <iterator>

namespace qiro {

namespace {

// True when the comma-separated list CONTROLLERS holds CONTROLLER.
bool names_controller(std::string_view controllers, std::string_view controller) {
  // Whole names are compared, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
  while (!controllers.empty()) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == controller) return true;
    controllers = comma == std::string_view::npos ? std::string_view() : controllers.substr(comma + 1);
  }
  return false;
}

// Appends MOUNT and the directories of group PATH below it and of every group above PATH.
void add_hierarchy(std::vector<GroupDirectory>& directories, const std::string& mount,
                   std::string path, bool unified) {
  directories.push_back({mount, unified});
  // With the path "/a/b" this adds mount/a/b, then mount/a, and stops at the empty path; "/" adds
  // nothing beyond the mount.
  while (!path.empty() && path != "/") {
    directories.push_back({mount + path, unified});
    path.erase(path.find_last_of('/'));
  }
}

}  // namespace

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // A read can fail after the open succeeded: /proc/self/task/T/stat of a thread that has
  // ended since its directory was listed fails with ESRCH, and the file buffer throws then.
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

std::optional<long long> leading_number(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit: "150000 100000" gives 150000. A word
  // such as "max", or a number too large for long long, gives empty.
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::vector<GroupDirectory> group_directories(std::string_view groups, const std::string& root,
                                              std::string_view controller) {
  std::vector<GroupDirectory> directories;
  while (!groups.empty()) {
    const std::size_t end = groups.find('\n');
    const std::string_view line = groups.substr(0, end);
    groups = end == std::string_view::npos ? std::string_view() : groups.substr(end + 1);
    const std::size_t first = line.find(':');
    // Without a first colon the search is skipped, since npos + 1 would wrap to 0 and restart at
    // the beginning of the line.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (controllers.empty()) {
      add_hierarchy(directories, root, path, true);
    } else if (names_controller(controllers, controller)) {
      const std::string joint_mount = root + "/" + std::string(controllers);
      const std::string own_mount = root + "/" + std::string(controller);
      add_hierarchy(directories, joint_mount, path, false);
      // For a controller mounted alone both paths are the same, and it is listed once.
      if (own_mount != joint_mount) add_hierarchy(directories, own_mount, path, false);
    }
  }
  return directories;
}

std::vector<GroupDirectory> own_group_directories(std::string_view controller) {
  return group_directories(file_text("/proc/self/cgroup").value_or(""), "/sys/fs/cgroup",
                           controller);
}

}  // namespace qiro
