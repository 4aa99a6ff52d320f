// Reading a report back: the number fields, the tables with their headings, and the reports
// that hold no result tables.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "plot/report_fixtures.hpp"
#include "plot/report_labels.hpp"
#include "plot_report.hpp"

namespace qiro::plot {
namespace {

using fixtures::labels_of;

// One printed field with what `read_real_field` must make of it. An empty `value` stands for a
// field that is accepted but gives an empty result, unlike malformed text, which throws.
struct FieldCase {
  const char* field;
  std::optional<double> value;  // none: the field holds no number
  // Expected decimal text of the number, without padding or trailing zeros. Rows without a number
  // leave it "", and the loop moves on before comparing it.
  const char* text;
};

TEST(ReadRealField, ReadsEveryPrintedForm) {
  // A three-digit exponent takes the place of the letter E, so ".10000+101" is 0.1 x 10^101 =
  // 1e100. The extremes need care: ".17977+309" is 1.7977e308, just above the largest double, so
  // its value must be that largest double while the text keeps the printed digits. ".49407-323" is
  // 4.9407e-324, the smallest subnormal.
  const FieldCase cases[] = {
      {"  .12345E+01", 1.2345, "1.2345"},
      {" -.12345E+01", -1.2345, "-1.2345"},
      {"  .00000E+00", 0.0, "0"},
      {"  .30000E+00", 0.3, "0.3"},
      {"  .10000E+02", 10.0, "10"},
      {"  .12345E-02", 0.0012345, "0.0012345"},
      {"  .10000+101", 1e100, "1e+100"},
      {"  .12345-100", 1.2345e-101, "1.2345e-101"},
      {" -.99999E+99", -9.9999e98, "-9.9999e+98"},
      {"  .49407-323", 4.9407e-324, "4.9407e-324"},
      {"  .17977+309", std::numeric_limits<double>::max(), "1.7977e+308"},
      {".000    ", 0.0, "0"},
      {"1.00    ", 1.0, "1"},
      {"2.50    ", 2.5, "2.5"},
      {"123.    ", 123.0, "123"},
      {".500E-01", 0.05, "0.05"},
      {"************", std::nullopt, ""},
      {"********", std::nullopt, ""},
      {"  1#INF.....", std::nullopt, ""},
      {"  1#IND.....", std::nullopt, ""},
      {"  1#SNAN....", std::nullopt, ""},
      {"  1#QNAN....", std::nullopt, ""},
      {"  1#INF.", std::nullopt, ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.field);
    const PrintedField field = read_real_field(c.field);
    // Must stop the test on a mismatch: the lines below dereference both optionals, relying on
    // them being filled or empty together.
    ASSERT_EQ(field.has_value(), c.value.has_value());
    if (!field) continue;
    // Compared exactly, with no tolerance: the reader must give the same double as the literal.
    EXPECT_EQ(field->value, *c.value);
    EXPECT_EQ(field->text, c.text);
  }
}

// Malformed text must throw instead of passing for an unprintable number: a blank field, a stray
// letter, two points, exponents of one or four digits, an unknown "1#" name, digits without a
// point, and a doubled sign.
TEST(ReadRealField, RejectsTextThatIsNoField) {
  for (const char* field : {"            ", "  .12X45E+01", "  1.2.3     ", "  .12345E+1",
                            "  .12345E1234", "  1#FOO.....", "  12345", "  --.1"}) {
    SCOPED_TRACE(field);
    EXPECT_THROW(read_real_field(field), ReportError);
  }
}

TEST(ReadReport, ReadsOneTablePerUnknown) {
  const Report report = read_report(fixtures::two_unknowns_n10());
  EXPECT_EQ(report.n, 10);
  EXPECT_EQ(report.mdl, "2");
  ASSERT_EQ(report.tables.size(), 2u);
  EXPECT_EQ(report.tables[0].unknown, 1);
  EXPECT_EQ(report.tables[1].unknown, 2);
  EXPECT_EQ(labels_of(report.tables[0]),
            (std::vector<std::string>{"Y 1(X)", "Y 1'(X)", "Y 1''(X)"}));
  EXPECT_EQ(labels_of(report.tables[1]), (std::vector<std::string>{"Y 2(X)", "Y 2'(X)"}));
  const DerivativeColumn& first_derivative = report.tables[0].columns[1];
  EXPECT_EQ(first_derivative.order, 1);
  // N = 10 gives nodes 0 to 10, hence 11 values. The assertion also guards the indexing by node
  // below.
  ASSERT_EQ(first_derivative.values.size(), 11u);
  // Node 3 of order 1 is printed as .55180E+01, which is 5.518.
  EXPECT_EQ(first_derivative.values[3]->value, 5.518);
  EXPECT_EQ(report.tables[0].x[3]->value, 0.3);
}

// The groups 0..3, 4..7 and 8..11 each repeat the heading of unknown 1 and the x column, yet must
// come back as a single table of twelve columns. Labels change from primes to ordinals at order 4.
TEST(ReadReport, JoinsThreeColumnGroupsAndLabelsOrdersUpToEleven) {
  const Report report = read_report(fixtures::three_groups_n1());
  EXPECT_EQ(report.n, 1);
  EXPECT_EQ(report.mdl, "1");
  ASSERT_EQ(report.tables.size(), 1u);
  EXPECT_EQ(labels_of(report.tables[0]),
            (std::vector<std::string>{"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 1'''(X)", "Y 1(4TH)",
                                      "Y 1(5TH)", "Y 1(6TH)", "Y 1(7TH)", "Y 1(8TH)",
                                      "Y 1(9TH)", "Y 1(10TH)", "Y 1(11TH)"}));
  // Each group prints 1 at x = 0 and 2 at x = 1, so an x column taken for values would show up
  // here.
  for (const DerivativeColumn& column : report.tables[0].columns) {
    ASSERT_EQ(column.values.size(), 2u);
    EXPECT_EQ(column.values[0]->value, 1.0);
    EXPECT_EQ(column.values[1]->value, 2.0);
  }
}

TEST(ReadReport, TakesNFromTheRowsWhenTheEchoShowsAsterisks) {
  std::string text = fixtures::unprinted_values_n5();
  // Both texts are 15 characters long, so the record keeps its length and only the number is lost.
  // The rows 0 to 5 still give N = 5.
  text.replace(text.find("POINT :   N=  5"), 15, "POINT :   N=***");
  EXPECT_EQ(read_report(text).n, 5);
}

struct ErrorCase {
  const char* name;
  std::string report;
  // Text that must occur somewhere in the error's message, not the whole message.
  const char* message_part;
};

TEST(ReadReport, RefusesReportsWithoutResultTables) {
  const std::string header =
      fixtures::header(".000    ", "1.00    ", "  2", "  2", "  4", " 10", "  2", "  2");
  // Cuts the first table just before the row of node 5, at a record boundary: the heading, rows 0
  // to 4 and the blank record remain, with no dashed line.
  const std::string table_start = fixtures::two_unknowns_table_1.substr(
      0, fixtures::two_unknowns_table_1.find("   5 "));
  // Rejection texts are expected in quotes without their leading blank. In the case of unmatched
  // rows, the echo says N = 4, which calls for 5 rows, while the table holds nodes 0 to 10, which
  // is 11.
  const ErrorCase cases[] = {
      {"mdl rejected", fixtures::records("  mdl must be 1 or 2\n"), "\"mdl must be 1 or 2\""},
      {"singular", fixtures::records(header + " ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR\n"),
       "\"ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR\""},
      {"other rejection",
       fixtures::records(header + " the boundary conditions do not match the orders\n"),
       "\"the boundary conditions do not match the orders\""},
      {"MPT < 0",
       fixtures::records(
           fixtures::header(".000    ", "1.00    ", "  2", "  2", "  4", " 10", "  2", " -1") +
           " \n" + fixtures::closing_line),
       "MPT=-1"},
      {"cut in a table", fixtures::records(header + fixtures::result_banner + table_start),
       "cut short"},
      {"no closing line",
       fixtures::records(header + fixtures::result_banner + fixtures::two_unknowns_table_1 +
                         fixtures::dashed_line),
       "closing line"},
      {"rows do not match N",
       fixtures::records(
           fixtures::header(".000    ", "1.00    ", "  2", "  2", "  4", "  4", "  2", "  2") +
           fixtures::result_banner + fixtures::two_unknowns_table_1 + fixtures::dashed_line +
           fixtures::closing_line),
       "11 rows where N=4"},
      {"empty", "", "empty"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Caught by hand because the message is checked as well as the type. `ADD_FAILURE` is reached
    // only if nothing was thrown, and the remaining cases still run after it.
    try {
      read_report(c.report);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace qiro::plot
