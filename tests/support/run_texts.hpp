// Texts of a run as the program's documents give them, for the end-to-end tests: the console
// lines, input files, and the header block of the report.
#pragma once

#include <string>
#include <vector>

namespace qiro::testing {

inline const std::string kPrompt =
    "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
inline const std::string kStop = "Stop - Program terminated.\r\n";
inline const std::string kDone = "QIRO DONE!-20230404\r\n";
// The two lines of usage that a refused command line of PROGRAM shows.
inline std::string usage_of(const std::string& program) {
  return "usage: " + program +
         " [--csv FILE] [--estimate FILE] [--tables FILE] [--sparse] [--order P]"
         " [--tolerance TOL] [--max-nodes M] [--at POINTS FILE] [--at-count M FILE]"
         " [--guess FILE] [--newton-tol TOL] [--newton-max K]\r\n"
         "       " + program + " -h | --help | --version\r\n";
}

// An input file with the given parameter record and per-equation records.
std::string input_with(const std::string& parameters, const std::string& orders = "2 2",
                       const std::string& aux = "0 0");

// The sample input of the repository.
std::string sample_input();

// Records 1 to 13 of the report for the interval [0, 1].
std::vector<std::string> header_records(int R, int MM, int T, int N, int MDL, int MPT);

// The records as the report file holds them, each followed by CR LF.
std::string joined(const std::vector<std::string>& records);

}  // namespace qiro::testing
