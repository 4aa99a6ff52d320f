// The solution in full precision that qiro writes with --csv, read back: a header row
// "unknown,node,x,d0,d1,...,dMM", then one row per unknown (outer, from 1) and node (inner,
// from 0) holding j, l, the abscissa and derivatives 0..MORD(j) of unknown j at node l; the
// cells of orders above MORD(j) are empty. Every number is the shortest decimal that reads back
// as the same double; non-finite values are "inf", "-inf" and "nan".
#pragma once

#include <memory>
#include <string_view>

#include "plot_input.hpp"
#include "plot_report.hpp"

namespace qiro::plot {

// True when TEXT begins with the header row of that CSV: its first three column names.
bool starts_as_solution_csv(std::string_view text);

// The reader of the CSV's records: a table per unknown with the columns of orders 0..MORD(j),
// every number with the digits the CSV holds; a non-finite value is an empty field.
std::unique_ptr<RecordReader> solution_csv_reader();

// Reads the CSV from its text (rows ending in LF or CR LF). Throws ReportError, naming the line,
// for a text that is not that CSV, is cut short or exceeds its bounds.
Report read_solution_csv(std::string_view text);

}  // namespace qiro::plot
