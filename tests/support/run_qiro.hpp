// Runs a qiro program end to end in a fresh temporary directory and collects everything it
// wrote: standard output, standard error, the report file and the exit code.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qiro::testing {

struct RunSetup {
  std::optional<std::string> input;        // QIRO-INPUT.DAT; none: the file is absent
  std::optional<std::string> old_report;   // an existing QIRO-OUTPUT.DAT before the run
  std::string console_input;               // standard input
  std::string program = "qiro";            // executable in the build directory
  std::vector<std::string> arguments;      // the command line after the program's name
  std::vector<std::string> environment;    // extra NAME=value entries
  // Runs in the directory before the program starts (to make files read-only, links, ...).
  std::function<void(const std::string& directory)> prepare;
  // Runs the program under this user id, and the group of the same number, when set (the
  // tests run as root, which ignores permission bits). The run then starts a copy of the
  // program that the user may reach, wherever the build directory lies.
  std::optional<unsigned> user_id;
  std::vector<std::string> prefix;         // a command that wraps the program (prlimit ...)
  std::vector<int> closed_descriptors;     // standard descriptors (0, 1, 2) closed at the start
};

struct RunResult {
  int exit_code = -1;
  std::string console_output;
  std::string error_output;
  std::optional<std::string> report;       // none: no regular report file after the run
  std::map<std::string, std::string> files; // every regular file left in the directory, by name
};

// Runs the program. A sanitizer report on its standard error fails the calling test; the
// one-line warnings of a sanitizer that was told to refuse large allocations are taken out of
// error_output.
RunResult run_qiro(const RunSetup& setup);

// Whether a process of this one may become USER_ID (root can; a container may forbid it).
bool can_become_user(unsigned user_id);

// The path of an executable of the build.
std::string build_path(const std::string& program);

// WORD quoted for /bin/sh: in apostrophes, each apostrophe of its own written as '\''.
std::string shell_quoted(const std::string& word);

// The contents of a file of the source tree, by its path from the top.
std::string source_file(const std::string& path);

// Splits a report into its records, each without its CR LF.
std::vector<std::string> records(const std::string& report);

}  // namespace qiro::testing
