// The command line of qiro-plot:  qiro-plot [REPORT] [-o SVG] [--csv CSV]
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qiro::plot {

// Reads the report REPORT (default QIRO-OUTPUT.DAT) and writes its picture to SVG and/or its
// tables to CSV; both are written only when the report holds result tables.
//   ARGS  in   the arguments after the program name
//   OUT   out  the usage text, for -h or --help
//   ERR   out  one line per error, naming the file
// Returns the exit code: 0 when every asked output was written; 1 when the report cannot be
// read, holds no result tables (a stop message, MPT < 0, a run that did not finish) or an
// output cannot be written; 2 for wrong arguments.
int run_plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qiro::plot
