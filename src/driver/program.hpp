// The main program: one run from connecting the files to the stop, with the exit code.
#pragma once

#include <cstdio>

namespace qiro {

inline constexpr const char* kInputFileName = "QIRO-INPUT.DAT";
inline constexpr const char* kReportFileName = "QIRO-OUTPUT.DAT";

// Runs the program in the working directory with the given console streams and returns the
// exit code: 0 solved, 1 run-time error, 2 stopped on a failure of the program's own checks.
int run_program(std::FILE* console_out, std::FILE* console_in, std::FILE* error_out);

}  // namespace qiro
