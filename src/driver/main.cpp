// qiro: solves a linear boundary value problem by integral collocation and writes the
// solution report QIRO-OUTPUT.DAT in the working directory.
#include <csignal>
#include <cstdio>

#include "driver/program.hpp"

int main() {
  // A console that has gone away must not end the run before the report is complete.
  std::signal(SIGPIPE, SIG_IGN);
  return qiro::run_program(stdout, stdin, stderr);
}
