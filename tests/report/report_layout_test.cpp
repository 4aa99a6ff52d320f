// The report's records: header block, result section and the tables of PRTSOL.
#include "report/report_layout.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/record_writer.hpp"
#include "report/report_texts.hpp"

namespace qiro {
namespace {

// Checks the text of a report record by record, running the header, section and table writers
// against a sink that keeps its own copy of each record in the order written. Expected records are
// spelled out as literals or, for the long table, rendered one node at a time. The small tables
// use values that encode order and node, so a misplaced row or column shows in the text. Each run
// starts with a fresh sink, so indices count from its first record.
struct Records : RecordSink {
  std::vector<std::string> lines;
  void write_record(std::string_view record) override { lines.emplace_back(record); }
};

// YSOL for one unknown with value 10*k + l at order k, node l: every printed field tells which
// order and node it came from.
Table<double, 3> numbered_solution(int MM, int N) {
  Table<double, 3> YSOL({Bounds{1, 1}, Bounds{0, MM}, Bounds{0, N}});
  for (int k = 0; k <= MM; ++k) {
    // Values stay distinct across orders only while N is at most 9: with N = 10, node 10 of order
    // 0 and node 0 of order 1 are both 10.
    for (int l = 0; l <= N; ++l) YSOL(1, k, l) = 10 * k + l;
  }
  return YSOL;
}

const std::string kDashes = " " + std::string(78, '-');

TEST(ReportLayout, HeaderBlockEchoesTheParameters) {
  Records report;
  write_header_block(report, 0.0, 1.0, 2, 2, 4, 10, 2, 2);
  // Stops the test on a wrong count, since the lines below index up to record 10.
  ASSERT_EQ(report.lines.size(), 13u);
  EXPECT_EQ(report.lines[5], " THE EQUATION IS ON THE INTERVAL [A,B]:  A=.000        B=1.00    ");
  EXPECT_EQ(report.lines[5].size(), 65u);
  EXPECT_EQ(report.lines[10], " THE NUMBER OF INTERPOLATING POINT :   N= 10");
  // An empty record fails here too, because line[0] of an empty string is the null character.
  for (const std::string& line : report.lines) EXPECT_EQ(line[0], ' ');
}

// In a field of eight, -1.00 with its four trailing blanks would need nine characters, so
// asterisks fill it, while 1000 switches to the exponent form and just fits. The node count 1000
// overflows its three places in the same way, but -1 fits.
TEST(ReportLayout, NegativeEndOfIntervalDoesNotFitG8_3) {
  Records report;
  write_header_block(report, -1.0, 1000.0, 1, 1, 1, 1000, 1, -1);
  EXPECT_EQ(report.lines[5], " THE EQUATION IS ON THE INTERVAL [A,B]:  A=********    B=.100E+04");
  EXPECT_EQ(report.lines[10], " THE NUMBER OF INTERPOLATING POINT :   N=***");
  EXPECT_EQ(report.lines[12], " PRINTOUT FOR Y(X),...,Y[MPART](X) : MPT= -1");
}

TEST(ReportLayout, SectionRecords) {
  Records report;
  write_solved_record(report);
  write_result_banner(report);
  write_closing_line(report);
  const std::vector<std::string> expected = {
      " ",
      "       *************************************",
      "       **   OUTPUT OF EQUATION SOLUTIONS  **",
      "       *************************************",
      "   ****** THE END OF SUBROUTINE TORVEX ******",
  };
  EXPECT_EQ(report.lines, expected);
}

TEST(ReportLayout, EmptyRecordBeforeEveryFifthNode) {
  // Blocks open at nodes 0, 5, 10, so N = 4 has one empty record and N = 5 already has two. With
  // the heading, N + 1 rows and the dashes, N = 5 makes 1 + 2 + 6 + 1 = 10 records.
  for (const auto& [N, empty_records] : {std::pair{4, 1}, {5, 2}, {10, 3}}) {
    Records report;
    // The table also holds order 1, but the level argument 0 keeps the print to one column and one
    // group.
    PRTSOL(report, numbered_solution(1, N), 1, N, 0, 0.0, 1.0, 1, 1);
    ASSERT_EQ(report.lines.size(), static_cast<std::size_t>(1 + empty_records + N + 1 + 1));
    EXPECT_EQ(report.lines.front(), " NODE         X         Y  1(X)   ");
    EXPECT_EQ(report.lines.back(), kDashes);
    int found = 0;
    for (const std::string& line : report.lines) found += line.empty();
    EXPECT_EQ(found, empty_records) << N;
  }
}

TEST(ReportLayout, LevelFourGivesTwoGroups) {
  Records report;
  // Orders 0 to 4 are five columns at four to a group, so order 4 gets a table of its own that
  // repeats nodes and abscissas. Node 3 of order 2 prints 10*2 + 3 = 23.
  PRTSOL(report, numbered_solution(4, 5), 1, 5, 4, 0.0, 1.0, 4, 1);
  const std::vector<std::string> expected = {
      " NODE         X         Y  1(X)         Y  1'(X)        Y  1''(X)       Y  1'''(X)",
      "",
      "   0   .00000E+00   .00000E+00   .10000E+02   .20000E+02   .30000E+02",
      "   1   .20000E+00   .10000E+01   .11000E+02   .21000E+02   .31000E+02",
      "   2   .40000E+00   .20000E+01   .12000E+02   .22000E+02   .32000E+02",
      "   3   .60000E+00   .30000E+01   .13000E+02   .23000E+02   .33000E+02",
      "   4   .80000E+00   .40000E+01   .14000E+02   .24000E+02   .34000E+02",
      "",
      "   5   .10000E+01   .50000E+01   .15000E+02   .25000E+02   .35000E+02",
      kDashes,
      " NODE         X         Y  1(4TH) ",
      "",
      "   0   .00000E+00   .40000E+02",
      "   1   .20000E+00   .41000E+02",
      "   2   .40000E+00   .42000E+02",
      "   3   .60000E+00   .43000E+02",
      "   4   .80000E+00   .44000E+02",
      "",
      "   5   .10000E+01   .45000E+02",
      kDashes,
  };
  EXPECT_EQ(report.lines, expected);
}

TEST(ReportLayout, AtMostThreeGroupsUpToOrderEleven) {
  Records report;
  // Orders 0 to 13 would need four groups; three groups of four end at order 11, and orders 12 and
  // 13 are not printed.
  PRTSOL(report, numbered_solution(13, 1), 1, 1, 13, 0.0, 1.0, 13, 1);
  std::vector<std::string> headings;
  for (const std::string& line : report.lines) {
    if (line.rfind(" NODE", 0) == 0) headings.push_back(line);
  }
  ASSERT_EQ(headings.size(), 3u);
  EXPECT_EQ(headings[2],
            " NODE         X         Y  1(8TH)       Y  1(9TH)       Y  1(10TH)      Y  1(11TH)");
}

TEST(ReportLayout, AbscissaIsComputedFromTheEnds) {
  Records report;
  PRTSOL(report, numbered_solution(0, 3), 1, 3, 0, 1.0, 2.0, 0, 1);
  // Record 3 is node 1, after the heading, the empty record and node 0; its abscissa is 1 + 1/3.
  EXPECT_EQ(report.lines[3], "   1   .13333E+01   .10000E+01");
}

// A table of many nodes, whose data rows a team of threads renders in batches (of 16384 nodes):
// every record is the one the record writer makes of its items alone, and the records come in
// node order.
TEST(ReportLayout, LongTableHoldsTheRowsOfEveryNodeInOrder) {
  // Gives 32776 nodes: two full batches and a remainder of 8. Node 16384 is not a multiple of 5,
  // so a batch starts inside a block of five.
  const int N = 2 * 16384 + 7;
  const int LEVEL = 2;
  Table<double, 3> YSOL({Bounds{1, 1}, Bounds{0, LEVEL}, Bounds{0, N}});
  for (int k = 0; k <= LEVEL; ++k) {
    for (int l = 0; l <= N; ++l) {
      // Signs alternate by node and each order is 2^9 times larger, so exponents vary: node 3 of
      // order 2 is -3.25 * 2^-2 = -0.8125.
      YSOL(1, k, l) = std::ldexp(l % 2 == 0 ? l + 0.5 : -l - 0.25, 9 * k - 20);
    }
  }
  omp_set_num_threads(4);
  Records report;
  PRTSOL(report, YSOL, 1, N, LEVEL, -1.0, 3.0, LEVEL, 1);
  std::vector<std::string> expected = {
      " NODE         X         Y  1(X)         Y  1'(X)        Y  1''(X) "};
  for (std::int32_t l = 0; l <= N; ++l) {
    if (l % 5 == 0) expected.emplace_back();
    // The product is taken before the division; another order of operations could round
    // differently and change a printed digit.
    const std::vector<FieldItem> items = {l, ((3.0 - -1.0) * l) / N + -1.0, YSOL(1, 0, l),
                                          YSOL(1, 1, l), YSOL(1, 2, l)};
    expected.push_back(render_formatted(report_texts::kDataRowFormat, items));
  }
  expected.push_back(kDashes);
  EXPECT_EQ(report.lines, expected);
}

}  // namespace
}  // namespace qiro
