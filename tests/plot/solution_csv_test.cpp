// Reading the CSV that qiro writes with --csv: every derivative of every unknown bit for bit,
// labelled as the report labels them, and what is not that CSV refused with the line and why.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "plot/csv_fixtures.hpp"
#include "plot/report_labels.hpp"
#include "plot/report_fixtures.hpp"
#include "plot_cli.hpp"
#include "plot_report.hpp"
#include "plot_solution_csv.hpp"

namespace qiro::plot {
namespace {

using fixtures::labels_of;

using Limits = std::numeric_limits<double>;

// One value expected at unknown TABLE (0-based), order, node: none for a non-finite value.
struct Value {
  // Table and node count from 0 here, while the labels count unknowns from 1, so {1, 0, 3, ...} is
  // order 0 of "Y 2(X)" at node 3.
  std::size_t table;
  std::size_t order;
  std::size_t node;
  // With no value here the field read must be empty, and text is then used only in the trace.
  std::optional<double> value;
  const char* text;
};

// An accepted CSV with what must come out of it: n is N, so each column holds n + 1 nodes, and
// values lists only the cells worth checking one by one, not the whole table.
struct CsvCase {
  const char* name;
  std::string csv;
  int n;
  // Labels in the order of the tables and, within a table, of rising order; their number also
  // fixes how many derivatives each unknown has.
  std::vector<std::string> labels;
  std::vector<Value> values;
};

TEST(ReadSolutionCsv, ReadsEveryDerivativeBitForBit) {
  // Shared by the first two cases, so CR LF line ends must give exactly what LF gives. The values
  // sit where a reader loses bits: 0.1 + 0.2 is the neighbour of 0.3 and needs 17 digits, 5e-324
  // is the smallest subnormal, and the largest finite values of both signs overflow if rounded
  // outwards.
  const std::vector<Value> two_unknowns = {
      {0, 0, 0, 1.0, "1"},
      {0, 1, 0, -0.0, "-0"},
      {0, 2, 0, 0.1 + 0.2, "0.30000000000000004"},
      {0, 0, 1, 1e-300, "1e-300"},
      {0, 1, 1, Limits::denorm_min(), "5e-324"},
      {0, 2, 1, -Limits::min(), "-2.2250738585072014e-308"},
      {0, 0, 2, Limits::max(), "1.7976931348623157e+308"},
      {0, 1, 2, -Limits::max(), "-1.7976931348623157e+308"},
      {0, 2, 2, 123456789012345680.0, "123456789012345680"},
      {1, 0, 3, -4.0, "-4"},
  };
  // The labels show that unknowns may differ in order: in the first case unknown 1 has orders 0 to
  // 2 and unknown 2 only order 0, giving four labels instead of six. Primes serve up to order 3
  // and "(4TH)" and so on from there, which the case with 14 derivatives crosses.
  const CsvCase cases[] = {
      {"two unknowns of orders 2 and 0", csv_fixtures::two_unknowns_n3, 3,
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 2(X)"}, two_unknowns},
      {"the same with CR LF line ends", fixtures::records(csv_fixtures::two_unknowns_n3),
       3, {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 2(X)"}, two_unknowns},
      {"orders up to 13", csv_fixtures::order_thirteen_n1, 1,
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 1'''(X)", "Y 1(4TH)", "Y 1(5TH)", "Y 1(6TH)",
        "Y 1(7TH)", "Y 1(8TH)", "Y 1(9TH)", "Y 1(10TH)", "Y 1(11TH)", "Y 1(12TH)", "Y 1(13TH)"},
       {{0, 13, 0, 14.0, "14"}, {0, 12, 1, -13.0, "-13"}}},
      {"values that are not finite", csv_fixtures::not_finite_n4, 4, {"Y 1(X)", "Y 1'(X)"},
       {{0, 1, 0, std::nullopt, ""}, {0, 0, 1, std::nullopt, ""}, {0, 1, 1, 2.0, "2"},
        {0, 1, 2, std::nullopt, ""}, {0, 0, 4, std::nullopt, ""}, {0, 1, 4, 6.0, "6"}}},
      {"every unknown of order 0", csv_fixtures::orders_zero_n1, 1,
       {"Y 1(X)", "Y 2(X)", "Y 3(X)"}, {{2, 0, 1, 8.0, "8"}, {1, 0, 0, -0.5, "-0.5"}}},
  };
  for (const CsvCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Going through the stream entry makes the kind of input be recognised as well, which the
    // source check below relies on.
    std::istringstream in(c.csv);
    const Report report = read_solution(in);
    EXPECT_EQ(report.source, Source::solution_csv);
    EXPECT_EQ(report.n, c.n);
    EXPECT_EQ(labels_of(report), c.labels);
    // Nodes run from 0 to N, so N = 3 needs four abscissae and four values in each column, with
    // non-finite values still taking up their place.
    for (const UnknownTable& table : report.tables) {
      EXPECT_EQ(table.x.size(), static_cast<std::size_t>(c.n) + 1);
      for (const DerivativeColumn& column : table.columns) {
        EXPECT_EQ(column.values.size(), static_cast<std::size_t>(c.n) + 1);
      }
    }
    for (const Value& v : c.values) {
      SCOPED_TRACE(v.text);
      // Bounds-checked access turns a missing table, order or node into a test failure instead of
      // undefined behaviour.
      const PrintedField& field = report.tables.at(v.table).columns.at(v.order).values.at(v.node);
      // Once both sides agree on being present, the check of field alone also guards the
      // dereference of v.value. A mismatch has to end the test here, since the lines below would
      // read an empty optional.
      ASSERT_EQ(field.has_value(), v.value.has_value());
      if (!field) continue;
      // Exact equality is meant, without a tolerance: one wrong last bit must fail.
      EXPECT_EQ(field->value, *v.value);
      // Equality cannot tell -0.0 from 0.0, so the sign bit is compared separately.
      EXPECT_EQ(std::signbit(field->value), std::signbit(*v.value));
      EXPECT_EQ(field->text, v.text);
    }
  }
}

TEST(ReadSolutionCsv, TakesTheAbscissaeAsWritten) {
  const Report report = read_solution_csv(csv_fixtures::two_unknowns_n3);
  ASSERT_EQ(report.tables.size(), 2u);
  // The expected abscissa is 0.30000000000000004, not 0.3, so a reader that rounds x fails here.
  EXPECT_EQ(report.tables[1].x[3]->value, 0.1 + 0.2);
  EXPECT_EQ(report.tables[0].x[1]->text, "0.1");
}

struct RefusedCase {
  const char* name;
  std::string csv;
  // Only a part of the message is compared, so the wording around it may change without breaking
  // the case.
  const char* message_part;
};

TEST(ReadSolutionCsv, RefusesWhatQiroDoesNotWrite) {
  const std::string header = "unknown,node,x,d0,d1\n";
  // Each input breaks one rule. With fewer nodes, for example, unknown 1 has nodes 0 to 2 and so
  // sets N = 2, while unknown 2 stops at node 1; only the end of the input shows this, and the
  // expected part carries no line number. The plus sign and the leading blank are there because
  // strtod would accept both.
  const RefusedCase cases[] = {
      {"no derivative columns", "unknown,node,x\n1,0,0\n",
       "line 1: the header row \"unknown,node,x\" does not begin with \"unknown,node,x,d0\""},
      {"the CSV that qiro-plot writes from a report", "unknown,node,x,Y(X),Y'(X)\n1,0,0,1,2\n",
       "line 1: column 4 of the header row is \"Y(X)\" where \"d0\" is due"},
      {"an order left out", "unknown,node,x,d0,d2\n",
       "line 1: column 5 of the header row is \"d2\" where \"d1\" is due"},
      {"only the header row", header, "the CSV holds no rows after its header row"},
      {"a cell too few", header + "1,0,0,1\n", "line 2: a row of 4 cells where the header has 5"},
      {"the first unknown is not 1", header + "2,0,0,1,2\n",
       "line 2: node 0 of unknown 2 where node 0 of unknown 1 is due"},
      {"a node left out", header + "1,0,0,1,2\n1,2,1,1,2\n",
       "line 3: node 2 of unknown 1 where node 1 of unknown 1 or node 0 of the next is due"},
      {"an unknown with fewer nodes", header + "1,0,0,1,2\n1,1,1,1,2\n1,2,2,1,2\n2,0,0,1,2\n"
       "2,1,1,1,2\n", "unknown 2 has the rows of nodes 0..1 where N=2"},
      {"an unknown with more nodes", header + "1,0,0,1,2\n1,1,1,1,2\n2,0,0,1,2\n2,1,1,1,2\n"
       "2,2,2,1,2\n", "line 6: node 2 of unknown 2 where node 2 of unknown 2 or node 0 of the "
       "next is due"},
      {"an empty cell below a value", header + "1,0,0,,2\n",
       "line 2: a value of order 1 above the empty cell of order 0"},
      {"no value of order 0", header + "1,0,0,,\n", "line 2: a row without the value of order 0"},
      {"orders that change between nodes", header + "1,0,0,1,2\n1,1,1,1,\n",
       "line 3: values of orders 0..0 where the rows before of unknown 1 hold 0..1"},
      {"a value that is no number", header + "1,0,0,abc,2\n", "line 2: \"abc\" is not a number"},
      {"a plus sign", header + "1,0,0,+1,2\n", "line 2: \"+1\" is not a number"},
      {"a blank", header + "1,0,0, 1,2\n", "line 2: \" 1\" is not a number"},
      {"unknown 0", header + "0,0,0,1,2\n", "line 2: \"0\" is not an unknown's number"},
      {"an unknown above 100", header + "101,0,0,1,2\n",
       "line 2: \"101\" is not an unknown's number"},
      {"a negative node", header + "1,-1,0,1,2\n", "line 2: \"-1\" is not a node"},
      {"more orders than a run has",
       [] {
         std::string wide = "unknown,node,x";
         // Columns d0 to d101 are 102 derivatives, one more than d100 allows. No rows follow, so
         // the refusal must come from the header before the lack of rows is noticed.
         for (int k = 0; k <= 101; ++k) wide += ",d" + std::to_string(k);
         return wide + "\n";
       }(),
       "line 1: more derivative columns than a run has (d100 at most)"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_solution_csv(c.csv);
      // Reached only if nothing was thrown; it does not end the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "no error";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
          << error.what();
    }
  }
}

TEST(ReadSolution, TellsACsvFromAReportByItsFirstRow) {
  struct Detection {
    std::string text;
    Source source;
  };
  // The CSV is tried with both kinds of line end, because a CR left on the first row must not hide
  // the header.
  const Detection cases[] = {
      {csv_fixtures::two_unknowns_n3, Source::solution_csv},
      {fixtures::records(csv_fixtures::orders_zero_n1), Source::solution_csv},
      {fixtures::two_unknowns_n10(), Source::report},
  };
  for (const Detection& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(read_solution(in).source, c.source);
  }
  // One letter away from the CSV header, this must be taken for a report and refused in the report
  // reader's terms.
  std::istringstream not_quite("unknown,node,xy,d0\n");
  EXPECT_THROW(
      {
        try {
          read_solution(not_quite);
        } catch (const ReportError& error) {
          EXPECT_NE(std::string(error.what()).find("is not a record of a qiro report"),
                    std::string::npos)
              << error.what();
          // EXPECT_THROW sees only the type, so the message is checked inside and the error thrown
          // on; without this the macro would report that nothing was thrown.
          throw;
        }
      },
      ReportError);
}

}  // namespace
}  // namespace qiro::plot
