// The command line of qiro-plot:
//   qiro-plot [REPORT] [-o PICTURE] [--format svg|png|pdf] [--csv CSV] [--orders LIST]
//             [--by-unknown] [--normalise] [--log-x] [--log-y] [--compare OTHER]
//   qiro-plot -h | --help | --version
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "plot_model.hpp"

namespace qiro::plot {

// Reads IN, the CSV that qiro writes with --csv when it begins with its header row, else a
// report, within the bounds of what it is. Throws ReportError when it holds no solution, is
// neither or exceeds the bounds, naming the line; ReadError when IN cannot be read.
Report read_solution(std::istream& in);

// Reads REPORT (default QIRO-OUTPUT.DAT), a report or qiro's CSV, and OTHER of --compare, then
// writes the picture to PICTURE in the format of its extension (.svg, .png, .pdf) or of
// --format, and/or the tables to CSV. Both are written only when REPORT holds a solution.
//   ARGS  in   the arguments after the program name
//   OUT   out  the usage text, for -h or --help; the name and version, for --version
//   ERR   out  one line per error, naming the file, its bytes shown printable
// Returns the exit code: 0 when every asked output was written; 1 when REPORT or OTHER cannot
// be read, holds no solution (a stop message, MPT < 0, a run that did not finish, a CSV cut
// short), is larger than anything qiro writes, does not fit in memory, has none of the orders
// asked for, or an output cannot be drawn or written; 2 for wrong arguments.
int run_plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qiro::plot
