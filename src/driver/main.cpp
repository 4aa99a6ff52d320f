// qiro: solves a linear boundary value problem by integral collocation and writes the
// solution report QIRO-OUTPUT.DAT in the working directory.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.hpp"
#include "driver/standard_streams.hpp"

#ifndef QIRO_PROGRAM_NAME
#error "QIRO_PROGRAM_NAME must be defined by the build"
#endif

// The file that the program's problem definition reads, where the build names one.
#ifndef QIRO_PROBLEM_FILE
#define QIRO_PROBLEM_FILE ""
#endif

int main(int argc, char** argv) {
  qiro::open_closed_standard_streams();
  // A console that has gone away must not end the run before the report is complete, and a
  // file-size limit must not end it unreported: both make the failed write an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qiro::run_program(arguments, QIRO_PROGRAM_NAME, stdout, stdin, stderr, QIRO_PROBLEM_FILE);
}
