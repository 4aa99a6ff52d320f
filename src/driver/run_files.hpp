// The files of a run in the working directory: the input file, the report file, and the files
// that the program's problem definition reads beside them (qiro-expr's QIRO-PROBLEM.DAT); and
// the file that a name stands for, so that no output of the run is one of the files it reads.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qiro {

inline constexpr const char* kInputFileName = "QIRO-INPUT.DAT";
inline constexpr const char* kReportFileName = "QIRO-OUTPUT.DAT";

// The file a name stands for: the device and inode of the file it leads to, where there is
// one, and the absolute path of the end of its chain of links (output_target.hpp), with the
// links of its directories resolved as far as they exist.
struct FileIdentity {
  std::optional<std::pair<dev_t, ino_t>> inode;
  std::filesystem::path path;
};

FileIdentity file_identity(const std::string& name);

// The device and inode of the file that NAME leads to, where there is one: the first part of
// its identity, without the path.
std::optional<std::pair<dev_t, ino_t>> file_inode(const std::string& name);

// Whether the two names stand for one file: the same inode, or the same path.
bool same_file(const FileIdentity& first, const FileIdentity& second);

// Refuses a report file that is the same file as the input file or one of PROBLEM_FILES (a
// link to it, or another name of it), before the report file is connected. Throws RunTimeError
// F6414 (OPEN) on the report file.
void check_report_is_no_input(const std::vector<std::string>& problem_files);

}  // namespace qiro
