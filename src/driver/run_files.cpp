#include "driver/run_files.hpp"

#include <sys/stat.h>

#include "base/run_end.hpp"
#include "driver/output_target.hpp"

namespace qiro {

std::optional<std::pair<dev_t, ino_t>> file_inode(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

FileIdentity file_identity(const std::string& name) {
  FileIdentity identity;
  identity.inode = file_inode(name);
  const std::filesystem::path end = output_target(name).path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(end, error);
  if (error) {
    identity.path = end.lexically_normal();
    return identity;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  identity.path = error ? absolute.lexically_normal() : resolved;
  return identity;
}

bool same_file(const FileIdentity& first, const FileIdentity& second) {
  if (first.inode && second.inode && *first.inode == *second.inode) return true;
  return first.path == second.path;
}

// The files are compared by their inodes alone: a report file that does not exist yet is no
// input, and one that exists is the same file as an input only where both lead to one inode.
void check_report_is_no_input(const std::vector<std::string>& problem_files) {
  const std::optional<std::pair<dev_t, ino_t>> report = file_inode(kReportFileName);
  if (!report) return;
  std::vector<std::pair<std::string, std::string>> inputs = {{"input", kInputFileName}};
  for (const std::string& file : problem_files) inputs.emplace_back("problem", file);
  for (const auto& [kind, name] : inputs) {
    if (file_inode(name) != report) continue;
    throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, kReportFileName,
                       "the report file is the same file as the " + kind + " file " + name);
  }
}

}  // namespace qiro
