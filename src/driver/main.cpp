// qiro: solves a linear boundary value problem by integral collocation and writes the
// solution report QIRO-OUTPUT.DAT in the working directory.
#include <csignal>
#include <cstdio>

#include "driver/program.hpp"
#include "driver/standard_streams.hpp"

int main() {
  qiro::open_closed_standard_streams();
  // A console that has gone away must not end the run before the report is complete, and a
  // file-size limit must not end it unreported: both make the failed write an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return qiro::run_program(stdout, stdin, stderr);
}
