// The result tables of a report as CSV, for spreadsheets and data tools.
#pragma once

#include <string>

#include "plot_model.hpp"

namespace qiro::plot {

// The CSV text of REPORT: a header row "unknown,node,x,Y(X),Y'(X),...", with one column per
// derivative order that any table prints, then one row per unknown (outer) and node (inner).
// Cells hold the printed digits exactly ("1.3791", "-1.2345e+100"); a cell is empty where the
// report printed asterisks or a non-finite text, and where the unknown's table has no column
// of that order. Rows end with LF.
std::string write_csv(const Report& report);

}  // namespace qiro::plot
