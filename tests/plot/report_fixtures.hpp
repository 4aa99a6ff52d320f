// Reports written by hand from the record layout of a qiro report, for the tests of qiro-plot:
// the fixed texts come from the report's texts, and every field is typed as the report prints
// it (E12.5 without a digit before the point, three-digit exponents without the letter E, G8.3
// and I3 in the echo, asterisks and non-finite texts).
#pragma once

#include <string>
#include <string_view>

#include "report/report_texts.hpp"

namespace qiro::plot::fixtures {

// The lines of TEXT (each ending in LF) as report records, each ending in CR LF.
inline std::string records(std::string_view text) {
  std::string framed;
  for (const char c : text) {
    if (c == '\n') framed += '\r';
    framed += c;
  }
  return framed;
}

// The list-directed record of TEXT, with its LF: a blank, then TEXT.
inline std::string list_record(std::string_view text) {
  return std::string(" ").append(text).append("\n");
}

// The formatted echo of one parameter, with its LF: a blank, its text, its printed value.
inline std::string echo_record(std::string_view text, std::string_view value) {
  return std::string(" ").append(text).append(value).append("\n");
}

// Records 1-13: the header block and the parameter echo, from the printed fields of A and B
// (G8.3) and of R, MM, T, N, MDL, MPT (I3).
inline std::string header(std::string_view a, std::string_view b, std::string_view r,
                          std::string_view mm, std::string_view t, std::string_view n,
                          std::string_view mdl, std::string_view mpt) {
  using namespace report_texts;
  std::string text;
  for (const std::string_view record : kHeaderBanner) text += list_record(record);
  text.append(" ").append(kIntervalText).append(" ").append(kAText).append(a);
  text.append("    ").append(kBText).append(b).append("\n");
  return text + echo_record(kEquationsText, r) + list_record(kLargestOrderTitle) +
         echo_record(kLargestOrderText, mm) + echo_record(kConditionsText, t) +
         echo_record(kSubintervalsText, n) + echo_record(kRuleText, mdl) +
         echo_record(kPrintLevelText, mpt);
}

// Records 15 and 16: the one-blank record and the banner of the result section.
inline const std::string result_banner =
    list_record("") + list_record(report_texts::kResultRule) +
    list_record(report_texts::kResultTitle) + list_record(report_texts::kResultRule);

inline const std::string dashed_line =
    std::string(" ").append(report_texts::kTableEndDashes, '-').append("\n");

inline const std::string closing_line = list_record(report_texts::kClosingLine);

// The heading row of a column group of unknown UNKNOWN (as printed in I3) with the orders
// FIRST..LAST: per column three blanks, the letter, the number and the label, with three
// blanks more between two columns.
inline std::string heading(std::string_view unknown, int first, int last) {
  using namespace report_texts;
  std::string row(kHeadingStart);
  for (int order = first; order <= last; ++order) {
    if (order > first) row += "   ";
    row.append("   ").append(kUnknownLetter).append(unknown).append(kDerivativeLabels[order]);
  }
  return row + "\n";
}

// R = 2, N = 10, MDL = 2, MPT = 2, [A,B] = [0,1], MORD = (2, 1): unknown 1 with orders 0..2,
// unknown 2 with orders 0..1, one column group each.
inline const std::string two_unknowns_table_1 =
    heading("  1", 0, 2) +
    "\n"
    "   0   .00000E+00   .10000E+01   .20000E+01   .30000E+01\n"
    "   1   .10000E+00   .12015E+01   .23020E+01   .42000E+01\n"
    "   2   .20000E+00   .14160E+01   .39800E+01   .55000E+01\n"
    "   3   .30000E+00   .13791E+01   .55180E+01   .84800E+01\n"
    "   4   .40000E+00   .18122E+01   .61000E+01   .71000E+01\n"
    "\n"
    "   5   .50000E+00   .21000E+01   .58000E+01   .25000E+01\n"
    "   6   .60000E+00   .25000E+01   .42000E+01  -.12500E+01\n"
    "   7   .70000E+00   .28000E+01   .30000E+01  -.40000E+01\n"
    "   8   .80000E+00   .30500E+01   .15000E+01  -.75000E+01\n"
    "   9   .90000E+00   .31200E+01  -.50000E-01  -.91000E+01\n"
    "\n"
    "  10   .10000E+01   .30900E+01  -.18000E+01  -.99999E+01\n";

inline const std::string two_unknowns_table_2 =
    heading("  2", 0, 1) +
    "\n"
    "   0   .00000E+00  -.50000E+00   .12345E-02\n"
    "   1   .10000E+00  -.49990E+00   .20000E-02\n"
    "   2   .20000E+00  -.49950E+00   .60000E-02\n"
    "   3   .30000E+00  -.49880E+00   .10000E-01\n"
    "   4   .40000E+00  -.49750E+00   .16000E-01\n"
    "\n"
    "   5   .50000E+00  -.49500E+00   .25000E-01\n"
    "   6   .60000E+00  -.49100E+00   .36000E-01\n"
    "   7   .70000E+00  -.48500E+00   .49000E-01\n"
    "   8   .80000E+00  -.47700E+00   .64000E-01\n"
    "   9   .90000E+00  -.46600E+00   .81000E-01\n"
    "\n"
    "  10   .10000E+01  -.45000E+00   .10000E+00\n";

inline std::string two_unknowns_n10() {
  return records(header(".000    ", "1.00    ", "  2", "  2", "  3", " 10", "  2", "  2") +
                 result_banner + two_unknowns_table_1 + dashed_line + two_unknowns_table_2 +
                 dashed_line + closing_line);
}

// R = 1, N = 4, MDL = 2, MPT = 11, [A,B] = [-1,1] (A prints as asterisks), MORD = (5): two
// column groups (orders 0..3 and 4..5), values from the smallest to the largest doubles.
inline std::string two_groups_n4() {
  return records(
      header("********", "1.00    ", "  1", "  5", "  5", "  4", "  2", " 11") + result_banner +
      heading("  1", 0, 3) +
      "\n"
      "   0  -.10000E+01   .10000-299   .10000+301   .12345E+01   .99999E+99\n"
      "   1  -.50000E+00   .20000-299   .50000+300   .23456E+01   .10000+100\n"
      "   2   .00000E+00   .30000-299  -.25000+300   .34567E+01   .10001+100\n"
      "   3   .50000E+00   .40000-299  -.75000+300   .45678E+01  -.12345-100\n"
      "   4   .10000E+01   .50000-299  -.10000+301   .56789E+01   .00000E+00\n" +
      dashed_line +
      heading("  1", 4, 5) +
      "\n"
      "   0  -.10000E+01   .17977+309   .50000E+00\n"
      "   1  -.50000E+00  -.17977+309   .50000E+00\n"
      "   2   .00000E+00   .49407-323   .50000E+00\n"
      "   3   .50000E+00  -.49407-323   .50000E+00\n"
      "   4   .10000E+01   .22251-307   .50000E+00\n" +
      dashed_line + closing_line);
}

// R = 1, N = 5, MDL = 1, MPT = 1, [A,B] = [0,2.5], MORD = (1): values printed as asterisks
// and as every non-finite text.
inline std::string unprinted_values_n5() {
  return records(header(".000    ", "2.50    ", "  1", "  1", "  1", "  5", "  1", "  1") +
                 result_banner +
                 heading("  1", 0, 1) +
                 "\n"
                 "   0   .00000E+00   .10000E+01   1#INF.....\n"
                 "   1   .50000E+00   .20000E+01   .30000E+01\n"
                 "   2   .10000E+01 ************   .40000E+01\n"
                 "   3   .15000E+01   .40000E+01   1#IND.....\n"
                 "   4   .20000E+01   .50000E+01   .60000E+01\n"
                 "\n"
                 "   5   .25000E+01   1#SNAN....   1#QNAN....\n" +
                 dashed_line + closing_line);
}

// R = 1, N = 1, MDL = 1, MPT = 11, [A,B] = [0,1], MORD = (11): three column groups, orders
// 0..3, 4..7 and 8..11.
inline std::string three_groups_n1() {
  const std::string rows =
      "\n"
      "   0   .00000E+00   .10000E+01   .10000E+01   .10000E+01   .10000E+01\n"
      "   1   .10000E+01   .20000E+01   .20000E+01   .20000E+01   .20000E+01\n";
  return records(
      header(".000    ", "1.00    ", "  1", " 11", " 11", "  1", "  1", " 11") + result_banner +
      heading("  1", 0, 3) +
      rows + dashed_line +
      heading("  1", 4, 7) +
      rows + dashed_line +
      heading("  1", 8, 11) +
      rows + dashed_line + closing_line);
}

}  // namespace qiro::plot::fixtures
