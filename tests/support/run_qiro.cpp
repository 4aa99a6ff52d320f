/*
 * Runs a built program in a forked child and gathers what it leaves behind. run_qiro creates one
 * directory for the program to work in and another for its console streams, puts the input in
 * place, forks and waits; in the child, exec_program redirects descriptors 0 to 2 to files and
 * turns into the program. The results are read back after the child has ended and before both
 * directories are removed, so RunResult holds contents, not paths.
 */
#include "support/run_qiro.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace qiro::testing {

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// nullopt means no readable regular file, which keeps a missing report apart from an empty one.
std::optional<std::string> read_file(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path make_directory() {
  std::string pattern = (fs::temp_directory_path() / "qiro-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Sets the process's user and group to USER_ID, with no supplementary groups.
bool become_user(unsigned user_id) {
  // The user goes last: once setuid has given up root, the groups can no longer be changed.
  return ::setgroups(0, nullptr) == 0 && ::setgid(user_id) == 0 && ::setuid(user_id) == 0;
}

// Runs in the child after fork and leaves by _exit on failure, so that buffered output and exit
// handlers copied from the test process do not run a second time. Status 127 stands for a failed
// setup or exec.
[[noreturn]] void exec_program(const RunSetup& setup, const fs::path& directory,
                               const fs::path& streams, const std::string& program) {
  if (::chdir(directory.c_str()) != 0) ::_exit(127);
  const int in = ::open((streams / "stdin").c_str(), O_RDONLY);
  const int out = ::open((streams / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((streams / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  for (const int fd : {in, out, err}) {
    if (fd > 2) ::close(fd);
  }
  // Comes after the redirection, so that a test can start the program without one of its streams,
  // such as descriptor 1.
  for (const int fd : setup.closed_descriptors) ::close(fd);
  for (const std::string& entry : setup.environment) ::putenv(const_cast<char*>(entry.c_str()));
  // The switch waits until the directory is entered and the streams are open, which thus happens
  // with the rights of the test process.
  if (setup.user_id && !become_user(*setup.user_id)) ::_exit(127);
  std::vector<std::string> words = setup.prefix;
  words.push_back(program);
  words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
  // Pointers are taken once words has its final length, since growth could move the strings. With
  // a prefix, argv[0] is its first word and the program becomes one of its arguments.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Takes out the lines "==<pid>==WARNING: AddressSanitizer failed to allocate 0x... bytes" that
// a sanitizer told to refuse large allocations (allocator_may_return_null) writes.
std::string without_refusal_warnings(const std::string& error_output) {
  constexpr std::string_view kWarning = "==WARNING: AddressSanitizer failed to allocate ";
  std::string kept;
  std::size_t start = 0;
  while (start < error_output.size()) {
    std::size_t end = error_output.find('\n', start);
    end = end == std::string::npos ? error_output.size() : end + 1;
    const std::string_view line = std::string_view(error_output).substr(start, end - start);
    const std::size_t marker = line.find(kWarning);
    // No further "==" may come between the leading one and the marker: in "==42==WARNING: ..." the
    // search from position 2 finds 4, where the marker begins.
    const bool refusal = line.rfind("==", 0) == 0 && marker != std::string_view::npos &&
                         line.find("==", 2) == marker;
    if (!refusal) kept += line;
    start = end;
  }
  return kept;
}

bool holds_sanitizer_report(const std::string& error_output) {
  return error_output.find("Sanitizer") != std::string::npos ||
         error_output.find("runtime error:") != std::string::npos;
}

}  // namespace

// Tried in a child because a process that gives up root this way cannot take it back.
bool can_become_user(unsigned user_id) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(become_user(user_id) ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string build_path(const std::string& program) {
  return (fs::path(QIRO_BUILD_DIR) / program).string();
}

// Inside single quotes the shell knows no escape, so each ' closes the quotes, adds \' and opens
// them again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string source_file(const std::string& path) {
  const auto text = read_file(fs::path(QIRO_SOURCE_DIR) / path);
  if (!text) throw std::runtime_error("missing source file " + path);
  return *text;
}

// Splits at CR LF alone: a lone LF stays in its record, and a final CR LF adds no empty record.
std::vector<std::string> records(const std::string& report) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      result.push_back(report.substr(start));
      break;
    }
    result.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  return result;
}

RunResult run_qiro(const RunSetup& setup) {
  const fs::path directory = make_directory();
  const fs::path streams = make_directory();
  if (setup.input) write_file(directory / "QIRO-INPUT.DAT", *setup.input);
  if (setup.old_report) write_file(directory / "QIRO-OUTPUT.DAT", *setup.old_report);
  write_file(streams / "stdin", setup.console_input);
  if (setup.user_id) {
    ::chmod(directory.c_str(), 0777);
    ::chmod(streams.c_str(), 0777);
    for (const char* name : {"stdout", "stderr", "stdin"}) {
      ::chmod((streams / name).c_str(), 0666);
    }
  }
  // A run under another user starts a copy of the program beside its console streams, which
  // that user may reach wherever the build directory lies (below a directory that only root
  // may enter, say).
  std::string program = build_path(setup.program);
  if (setup.user_id) {
    const fs::path copy = streams / fs::path(program).filename();
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    program = copy.string();
  }
  if (setup.prepare) setup.prepare(directory.string());

  const pid_t child = ::fork();
  if (child == 0) exec_program(setup, directory, streams, program);
  int status = 0;
  ::waitpid(child, &status, 0);

  RunResult result;
  // A run killed by a signal gets the value a shell would show, 128 + 11 = 139 for signal 11.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console_output = read_file(streams / "stdout").value_or("");
  // The refusal warnings must go before the check below, which would take their "Sanitizer" for a
  // report.
  result.error_output = without_refusal_warnings(read_file(streams / "stderr").value_or(""));
  EXPECT_FALSE(holds_sanitizer_report(result.error_output)) << result.error_output;
  result.report = read_file(directory / "QIRO-OUTPUT.DAT");
  std::error_code listing_error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, listing_error)) {
    if (const auto text = read_file(entry.path())) {
      result.files[entry.path().filename().string()] = *text;
    }
  }
  std::error_code ignored;
  // The run may have left the directory without write permission, which would keep its files from
  // being removed.
  fs::permissions(directory, fs::perms::all, ignored);
  fs::remove_all(directory, ignored);
  fs::remove_all(streams, ignored);
  return result;
}

}  // namespace qiro::testing
