// What qiro-plot knows of a solution, whichever file it came from: for every unknown function
// the values of its derivatives at every node, with their labels, and the run parameters that
// the picture names (N, MDL). From a report: the printed derivatives, with the printed digits;
// from the CSV that qiro writes with --csv: every derivative in full precision.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_texts.hpp"

namespace qiro::plot {

// A text that holds no solution (a stop message, a run that printed no tables, a report or CSV
// cut short) or that is neither a qiro report nor its CSV. The message says which, and where.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest order NT = (N+1)·R + T of a global system that qiro can solve. N has no bound of
// its own, but C1 holds NT·NT doubles, which at NT = 2^23 is 512 TiB: more than the memory of
// any machine and than the address space that 64-bit Linux gives a program (128 TiB on x86-64,
// 256 TiB on AArch64), and qiro refuses a C1 larger than the machine's memory. No file that qiro
// writes has more node rows than NT.
inline constexpr std::uint64_t largest_system_order = std::uint64_t{1} << 23;

// A real number as qiro wrote it: its value, and its decimal text with exactly the written
// digits in the usual notation ("1.3791", "0.3", "-1.2345e+100").
struct PrintedReal {
  double value;
  std::string text;
};

// A field of a result table: empty when the report printed asterisks (the value did not fit)
// or a non-finite text ("1#INF", "1#IND", "1#SNAN", "1#QNAN"), or the CSV a non-finite value.
using PrintedField = std::optional<PrintedReal>;

// One column of a result table: derivative `order` of the unknown at nodes 0..N.
struct DerivativeColumn {
  int order;
  std::string label;                  // "Y 1(X)", "Y 1'(X)", "Y 1(4TH)", ...
  std::vector<PrintedField> values;   // (0:N)
};

// The result table of one unknown function, all its column groups joined.
struct UnknownTable {
  int unknown;                           // the unknown's number j
  std::vector<PrintedField> x;           // (0:N) abscissae as written
  std::vector<DerivativeColumn> columns; // orders 0..LEVEL (a CSV: 0..MORD(j)), increasing
};

// Where a solution was read from.
enum class Source {
  report,        // the printed tables, five digits, orders up to the print level
  solution_csv,  // every derivative in full precision
};

struct Report {
  int n;                            // number of subintervals; nodes 0..N
  std::string mdl;                  // MDL as echoed, blanks removed ("***" when it did not fit);
                                    // empty for a CSV, which does not hold it
  std::vector<UnknownTable> tables; // in the order of the text, at least one
  Source source = Source::report;
};

using report_texts::printable;

// TEXT, printable, in double quotes: how a message quotes a text of a file.
std::string quoted(std::string_view text);

// The label of derivative order ORDER >= 0 without blanks: the report's heading label for the
// orders it prints ("(X)", "'(X)", ..., "(11TH)"), the same pattern beyond ("(12TH)", ...).
std::string derivative_label(int order);

// The label of a curve or column: "Y", the unknown's number, a blank between, and the label
// of the order ("Y 1(X)", "Y 2'(X)", "Y 1(4TH)").
std::string column_label(int unknown, int order);

}  // namespace qiro::plot
