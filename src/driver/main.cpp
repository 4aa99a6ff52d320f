// qiro: solves a linear boundary value problem by integral collocation and writes the
// solution report QIRO-OUTPUT.DAT in the working directory.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/program.hpp"
#include "driver/standard_streams.hpp"
#include "driver/termination_signals.hpp"

#ifndef QIRO_PROGRAM_NAME
#error "QIRO_PROGRAM_NAME must be defined by the build"
#endif

// The files that the program's problem definition reads in the working directory, as string
// literals separated by commas; none unless the build names them.
#ifndef QIRO_PROBLEM_FILES
#define QIRO_PROBLEM_FILES
#endif

// AddressSanitizer checks for leaks when the process ends through exit.
#if defined(__SANITIZE_ADDRESS__)
#define QIRO_LEAK_CHECK_AT_EXIT
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIRO_LEAK_CHECK_AT_EXIT
#endif
#endif

int main(int argc, char** argv) {
  qiro::open_closed_standard_streams();
  // A console that has gone away must not end the run before the report is complete, and a
  // file-size limit must not end it unreported: both make the failed write an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  qiro::remove_listed_files_on_termination();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = qiro::run_program(arguments, QIRO_PROGRAM_NAME, {QIRO_PROBLEM_FILES}, stdout,
                                     stdin, stderr);
#ifdef QIRO_LEAK_CHECK_AT_EXIT
  return code;
#else
  // The run has closed its files: once the console streams are flushed the process ends
  // without the destructors of the libraries' static objects (thousands in GiNaC and CLN, for
  // qiro-expr), whose memory the system takes back whole.
  std::fflush(nullptr);
  std::_Exit(code);
#endif
}
