// Shell commands for the end-to-end tests that build and install programs: a scratch
// directory, reading a file it holds, quoting, and running a command line with its output kept
// for the failure message.
#pragma once

#include <filesystem>
#include <string>

namespace qiro::testing {

// A fresh directory below the system's temporary directory, named STEM followed by six
// random characters; removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& stem);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bytes of the file PATH; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

// TEXT as one shell word: in single quotes, each single quote of TEXT written as '\''.
std::string shell_word(const std::string& text);

// What a shell command wrote, and how it ended.
struct CommandResult {
  int status = -1;     // as std::system gives it: 0 when the command succeeded
  std::string output;  // its standard output
  std::string errors;  // its standard error
};

// Runs the shell command line COMMAND in DIRECTORY, with no standard input.
CommandResult run_command(const std::filesystem::path& directory, const std::string& command);

// Runs COMMAND as run_command does and returns its standard output. A command that fails
// fails the calling test fatally (check HasFatalFailure), with the command line, its
// standard output and its standard error in the message.
std::string checked_command(const std::filesystem::path& directory, const std::string& command);

}  // namespace qiro::testing
