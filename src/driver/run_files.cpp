#include "driver/run_files.hpp"

#include <sys/stat.h>

#include "base/run_end.hpp"
#include "driver/output_target.hpp"

namespace qiro {

FileIdentity file_identity(const std::string& name) {
  FileIdentity identity;
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) identity.inode.emplace(info.st_dev, info.st_ino);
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

void check_report_is_no_input(const std::vector<std::string>& problem_files) {
  const FileIdentity report = file_identity(kReportFileName);
  if (!report.inode) return;
  std::vector<std::pair<std::string, std::string>> inputs = {{"input", kInputFileName}};
  for (const std::string& file : problem_files) inputs.emplace_back("problem", file);
  for (const auto& [kind, name] : inputs) {
    const FileIdentity input = file_identity(name);
    if (input.inode != report.inode) continue;
    throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, kReportFileName,
                       "the report file is the same file as the " + kind + " file " + name);
  }
}

}  // namespace qiro
