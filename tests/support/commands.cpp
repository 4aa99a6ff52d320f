/*
 * Runs shell lines through std::system, with both output streams sent to files in a temporary
 * directory that are read back before it is removed.
 */
#include "support/commands.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qiro::testing {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
  // mkdtemp replaces the six X characters inside pattern itself, so path_ can be set only
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string shell_word(const std::string& text) {
  std::string word = "'";
  // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

CommandResult run_command(const fs::path& directory, const std::string& command) {
  const ScratchDirectory streams("qiro-command-");
  const fs::path out = streams.path() / "stdout";
  const fs::path err = streams.path() / "stderr";
  // The parentheses make the redirections cover all of a compound command; a failed cd skips it
  // and leaves both texts empty.
  const std::string line = "cd " + shell_word(directory.string()) + " && (" + command + ") > " +
                           shell_word(out.string()) + " 2> " + shell_word(err.string()) +
                           " < /dev/null";
  CommandResult result;
  result.status = std::system(line.c_str());
  result.output = file_text(out);
  result.errors = file_text(err);
  return result;
}

std::string checked_command(const fs::path& directory, const std::string& command) {
  const CommandResult result = run_command(directory, command);
  if (result.status != 0) {
    // FAIL() returns void, so it needs the lambda; this function still goes on to return the
    // output.
    [&] { FAIL() << command << "\nin " << directory << "\n" << result.output << result.errors; }();
  }
  return result.output;
}

}  // namespace qiro::testing
