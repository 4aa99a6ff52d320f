#include "driver/pause.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
// not be started. search: look the program up through the search path.
bool spawn_and_wait(const char* program, const char* flag, const std::string& line,
                    bool search) {
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(flag),
                  const_cast<char*>(line.c_str()), nullptr};
  pid_t child = 0;
  const int started = search ? ::posix_spawnp(&child, program, nullptr, nullptr, argv, environ)
                             : ::posix_spawn(&child, program, nullptr, nullptr, argv, environ);
  if (started != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

void run_command(const std::string& line) {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0' && ::access(comspec, X_OK) == 0 &&
      spawn_and_wait(comspec, "/c", line, false)) {
    return;
  }
  if (spawn_and_wait("cmd.exe", "/c", line, true)) return;
  spawn_and_wait("/bin/sh", "-c", line, false);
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
