// The result tables of a qiro report, read back from the report's text: for every unknown
// function the printed derivatives at every node, with their column headings, and the run
// parameters that the picture names (N, MDL).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_texts.hpp"

namespace qiro::plot {

// A text that holds no result tables (a stop message, a run that printed none, a report cut
// short) or that is not a qiro report. The message says which, and where.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A real number as the report printed it: its value, and its decimal text with exactly the
// printed digits in the usual notation ("1.3791", "0.3", "-1.2345e+100").
struct PrintedReal {
  double value;
  std::string text;
};

// A field of a result table: empty when the report printed asterisks (the value did not fit)
// or a non-finite text ("1#INF", "1#IND", "1#SNAN", "1#QNAN").
using PrintedField = std::optional<PrintedReal>;

// One printed column of a result table: derivative `order` of the unknown at nodes 0..N.
struct DerivativeColumn {
  int order;
  std::string label;                  // "Y 1(X)", "Y 1'(X)", "Y 1(4TH)", ...
  std::vector<PrintedField> values;   // (0:N)
};

// The result table of one unknown function, all its column groups joined.
struct UnknownTable {
  int unknown;                           // the unknown's number j
  std::vector<PrintedField> x;           // (0:N) abscissae as printed
  std::vector<DerivativeColumn> columns; // orders 0..LEVEL, increasing
};

struct Report {
  int n;                            // number of subintervals; nodes 0..N
  std::string mdl;                  // MDL as echoed, blanks removed ("***" when it did not fit)
  std::vector<UnknownTable> tables; // in the order of the report, at least one
};

// Reads a report from its text (records ending in CR LF; a bare LF is accepted too), within
// the bounds of any report qiro writes (plot_input.hpp).
// Throws ReportError when the text holds no result tables, is not a qiro report or exceeds the
// bounds.
Report read_report(std::string_view text);

// Reads one right-justified real field of the report (E12.5 or G8.3 form: "  .12345E+01",
// " -.12345+101", ".000    ", "1.00    "). Asterisks and non-finite texts give an empty field;
// any other text throws ReportError.
PrintedField read_real_field(std::string_view field);

// TEXT with every byte that is not a printable ASCII character, and the backslash, written as
// \xHH: messages show the bytes of a file or a name this way instead of sending them to the
// terminal.
std::string printable(std::string_view text);

// The 6-character heading label of derivative order 0..11 ("(X)   ", "'(X)  ", ...,
// "(11TH)").
std::string_view derivative_label(int order);

// The largest order that has a heading label.
inline constexpr int max_derivative_order =
    static_cast<int>(report_texts::kDerivativeLabels.size()) - 1;

}  // namespace qiro::plot
