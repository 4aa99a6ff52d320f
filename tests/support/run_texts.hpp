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

// What --help shows below the usage of a program built from a problem routine.
inline const std::string kHelpBelowUsage =
    "Solves the problem posed by QIRO-INPUT.DAT and the program's problem definition,\r\n"
    "and writes the report QIRO-OUTPUT.DAT, both in the working directory.\r\n"
    "  --csv FILE         write every derivative of every unknown at every node, full "
    "precision\r\n"
    "  --estimate FILE    estimate the error by solving again on the grids of N/2 and "
    "N/4\r\n"
    "  --tables FILE      list every entry that the problem definition set, codes "
    "decoded\r\n"
    "  --sparse           solve through a sparse system, in time linear in N\r\n"
    "  --order P          local rules of order P (2, 4, 6, 8, 10) on the sparse system\r\n"
    "  --tolerance TOL    solve on a mesh refined until every printed value meets TOL\r\n"
    "  --max-nodes M      the most nodes of the mesh of --tolerance (1000000)\r\n"
    "  --at POINTS FILE   write every derivative at the abscissas of POINTS, "
    "interpolated\r\n"
    "  --at-count M FILE  write every derivative at M equally spaced points, "
    "interpolated\r\n"
    "  --guess FILE       start Newton's method from a solution written by --csv\r\n"
    "  --newton-tol TOL   Newton's method: tolerance of the scaled correction (1e-10)\r\n"
    "  --newton-max K     Newton's method: at most K linear solves (50)\r\n"
    "  -h, --help         show this text and exit\r\n"
    "  --version          show the program's name and version and exit\r\n";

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
