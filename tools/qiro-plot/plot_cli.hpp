// The command line of qiro-plot:  qiro-plot [REPORT] [-o SVG] [--csv CSV]
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qiro::plot {

// Reads REPORT (default QIRO-OUTPUT.DAT): a report, or the CSV that qiro writes with --csv when
// it begins with that CSV's header row; then writes its picture to SVG and/or its tables to CSV.
// Both are written only when REPORT holds a solution.
//   ARGS  in   the arguments after the program name
//   OUT   out  the usage text, for -h or --help
//   ERR   out  one line per error, naming the file, its bytes shown printable
// Returns the exit code: 0 when every asked output was written; 1 when REPORT cannot be read,
// holds no solution (a stop message, MPT < 0, a run that did not finish, a CSV cut short), is
// larger than anything qiro writes, does not fit in memory, or an output cannot be written; 2
// for wrong arguments.
int run_plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qiro::plot
