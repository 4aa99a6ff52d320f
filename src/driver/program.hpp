// The main program: one run from connecting the files to the stop, with the exit code.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qiro {

inline constexpr const char* kInputFileName = "QIRO-INPUT.DAT";
inline constexpr const char* kReportFileName = "QIRO-OUTPUT.DAT";

// Runs the program PROGRAM with the command-line ARGUMENTS (without the program name) in the
// working directory with the given console streams and returns the exit code: 0 solved (or
// --help, --version), 1 run-time error, 2 stopped on a failure of the program's own checks or
// on a command line that cannot be run. PROBLEM_FILE names the file that the program's problem
// definition reads, for --help to name it; empty where it reads none.
int run_program(const std::vector<std::string>& arguments, std::string_view program,
                std::FILE* console_out, std::FILE* console_in, std::FILE* error_out,
                std::string_view problem_file = {});

}  // namespace qiro
