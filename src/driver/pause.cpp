#include "driver/pause.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace qiro {

namespace {

// The longest answer that is run, after its trailing blanks and tabs are removed.
constexpr std::size_t kAnswerLength = 126;

// The most characters read for one answer: a console input that sends no line feed within
// them (an endless one such as /dev/zero) gives an over-long answer instead of a pause without
// end.
constexpr std::size_t kAnswerReadLimit = 65536;

std::string without_trailing_blanks(std::string line) {
  const std::size_t last = line.find_last_not_of(" \t");
  line.erase(last == std::string::npos ? 0 : last + 1);
  return line;
}

// Starts program with the arguments "program flag line" and waits for it; false when it could
// not be started.
bool spawn_and_wait(const char* program, const char* flag, const std::string& line) {
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(flag),
                  const_cast<char*>(line.c_str()), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// The search path: PATH, or the system's own when PATH is not set.
std::string search_path() {
  if (const char* path = std::getenv("PATH")) return path;
  std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (!path.empty()) ::confstr(_CS_PATH, path.data(), path.size());
  return path.c_str();
}

// PROGRAM in the first directory of the search path where it may be executed, or empty. Only
// absolute directories are searched: an empty or relative entry would name the working
// directory, from which no command interpreter is taken.
std::string found_in_search_path(const std::string& program) {
  const std::string path = search_path();
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string directory = path.substr(start, end - start);
    start = end + 1;
    if (!directory.starts_with('/')) continue;
    const std::string candidate = directory + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

void run_command(const std::string& line) {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0' && ::access(comspec, X_OK) == 0 &&
      spawn_and_wait(comspec, "/c", line)) {
    return;
  }
  const std::string interpreter = found_in_search_path("cmd.exe");
  if (!interpreter.empty() && spawn_and_wait(interpreter.c_str(), "/c", line)) return;
  spawn_and_wait("/bin/sh", "-c", line);
}

void pause(Console& console, std::FILE* error_out) {
  console.end_pending_line();
  console.write_text("Pause - Please enter a blank line (to continue) or a DOS command.\r\n");
  const Console::Line line = console.read_line(kAnswerReadLimit);
  const std::string answer = without_trailing_blanks(line.text);
  // An answer that is not run whole is not run at all: it continues as a blank line does.
  std::string refusal;
  if (!line.complete || answer.size() > kAnswerLength) {
    refusal = "the answer is longer than " + std::to_string(kAnswerLength) + " characters and is not run";
  } else if (answer.find('\0') != std::string::npos) {
    refusal = "the answer holds a NUL byte and is not run";
  }
  if (!refusal.empty()) {
    refusal += "\r\n";
    std::fwrite(refusal.data(), 1, refusal.size(), error_out);
    std::fflush(error_out);
    return;
  }
  // A blank answer, or a single character, continues.
  if (answer.size() <= 1) return;
  console.flush();
  run_command(answer);
}

}  // namespace qiro
