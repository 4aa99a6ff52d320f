// Reports and CSV files that qiro wrote, read back by qiro-plot: the reader must give the tables
// and values that qiro printed. Each report is read, its tables are printed again by the report
// layout from the values read, and the result must be qiro's result section record for record;
// the CSV of the same run must hold the same values, in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.hpp"
#include "plot/rendered_reports.hpp"
#include "plot/report_labels.hpp"
#include "plot_cli.hpp"
#include "plot_report.hpp"
#include "report/record_writer.hpp"
#include "report/report_layout.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::plot {
namespace {

using fixtures::labels_of;

// Records 1-13, the one-blank record and the three records of the banner come before the tables.
constexpr std::size_t kRecordsBeforeTables = 13 + 1 + 3;

// The result section of REPORT printed again from the values the reader gave: YSOL is filled
// from its tables and each table is printed with PRTSOL at the orders it holds.
std::vector<std::string> printed_again(const Report& report, double A, double B) {
  const auto R = static_cast<std::int32_t>(report.tables.size());
  std::int32_t MM = 1;
  for (const UnknownTable& table : report.tables) {
    MM = std::max(MM, static_cast<std::int32_t>(table.columns.size()) - 1);
  }
  Table<double, 3> YSOL({Bounds{1, R}, Bounds{0, MM}, Bounds{0, report.n}});
  for (const UnknownTable& table : report.tables) {
    for (const DerivativeColumn& column : table.columns) {
      for (std::int32_t l = 0; l <= report.n; ++l) {
        const PrintedField& value = column.values.at(l);
        YSOL(table.unknown, column.order, l) =
            value ? value->value : std::numeric_limits<double>::quiet_NaN();
      }
    }
  }
  rendered::Records section;
  for (const UnknownTable& table : report.tables) {
    const auto LEVEL = static_cast<std::int32_t>(table.columns.size()) - 1;
    PRTSOL(section, YSOL, table.unknown, report.n, LEVEL, A, B, MM, R);
  }
  return section.lines;
}

// Values across the whole range of doubles: signs, zeros of both signs, exponents from -307 to
// 307, the largest double and the smallest subnormal, five digits that round up.
double value_of_every_size(std::int32_t j, std::int32_t k, std::int32_t l) {
  const double specials[] = {0.0, -0.0, std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::denorm_min(), 9.999996, -0.999995e-300};
  const int index = (7 * j + 3 * k + l) % 17;
  if (index < 6) return specials[index];
  const int exponent = (37 * l + 11 * k + 5 * j) % 615 - 307;
  return (l % 2 ? -1.2345678 : 7.6543211) * std::pow(10.0, exponent);
}

std::string values_of_every_size_report() {
  const std::vector<std::int32_t> levels = {5, 9, 0};
  const std::int32_t N = 1004;
  Table<double, 3> YSOL({Bounds{1, 3}, Bounds{0, 9}, Bounds{0, N}});
  for (std::int32_t j = 1; j <= 3; ++j) {
    for (std::int32_t k = 0; k <= 9; ++k) {
      for (std::int32_t l = 0; l <= N; ++l) YSOL(j, k, l) = value_of_every_size(j, k, l);
    }
  }
  return rendered::report_of(YSOL, levels, -2.5, 3.0, N, 1);
}

std::string qiro_report(const std::string& program, const std::string& input) {
  testing::RunSetup setup;
  setup.program = program;
  setup.input = input;
  const testing::RunResult run = testing::run_qiro(setup);
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  return run.report.value_or("");
}

struct RoundTrip {
  const char* name;
  std::string report;
  double A, B;
  int N;
  const char* mdl;  // as the echo shows it
  std::vector<std::string> labels;
};

TEST(RoundTrip, ReadsBackTheTablesAndValuesQiroPrinted) {
  const RoundTrip cases[] = {
      {"the sample", qiro_report("qiro", testing::sample_input()), 0.0, 1.0, 10, "2",
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 2(X)", "Y 2'(X)", "Y 2''(X)"}},
      {"three column groups",
       qiro_report("qiro-test-order_eleven", testing::input_with("1 11 11 2 12 0 1", "11", "0")),
       0.0, 1.0, 12, "2",
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 1'''(X)", "Y 1(4TH)", "Y 1(5TH)", "Y 1(6TH)",
        "Y 1(7TH)", "Y 1(8TH)", "Y 1(9TH)", "Y 1(10TH)", "Y 1(11TH)"}},
      {"values of every size, N above 999", values_of_every_size_report(), -2.5, 3.0, 1004, "1",
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 1'''(X)", "Y 1(4TH)", "Y 1(5TH)", "Y 2(X)",
        "Y 2'(X)", "Y 2''(X)", "Y 2'''(X)", "Y 2(4TH)", "Y 2(5TH)", "Y 2(6TH)", "Y 2(7TH)",
        "Y 2(8TH)", "Y 2(9TH)", "Y 3(X)"}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> records = testing::records(c.report);
    ASSERT_GT(records.size(), kRecordsBeforeTables + 1);
    const Report report = read_report(c.report);
    EXPECT_EQ(report.n, c.N);
    EXPECT_EQ(report.mdl, c.mdl);
    EXPECT_EQ(labels_of(report), c.labels);
    const std::vector<std::string> tables(records.begin() + kRecordsBeforeTables,
                                          records.end() - 1);
    EXPECT_EQ(printed_again(report, c.A, c.B), tables);
    for (const UnknownTable& table : report.tables) {
      ASSERT_EQ(table.x.size(), static_cast<std::size_t>(c.N) + 1);
      for (int l = 0; l <= c.N; ++l) {
        ASSERT_TRUE(table.x[l].has_value());
        EXPECT_EQ(render_exponent_field(table.x[l]->value, 12, 5),
                  render_exponent_field(((c.B - c.A) * l) / c.N + c.A, 12, 5));
      }
    }
  }
}


// The CSV that qiro writes beside the same report, read back: every unknown has every order up
// to its MORD, printed or not, at the nodes of the report, and each value the report printed is
// the CSV's value printed in E12.5.
struct CsvRun {
  const char* name;
  std::string program;
  std::string input;
  std::vector<std::size_t> orders;  // MORD(j) + 1 for every unknown j
};

TEST(RoundTrip, TheCsvOfQiroHoldsWhatTheReportPrintedAndEveryOrderBeyond) {
  const CsvRun runs[] = {
      {"the sample, printing orders up to 2", "qiro", testing::sample_input(), {3, 3}},
      {"the sample, printing order 0 only", "qiro", testing::input_with("2 4 0 2 10 0.0 1.0"),
       {3, 3}},
      {"three column groups", "qiro-test-order_eleven",
       testing::input_with("1 11 11 2 12 0 1", "11", "0"), {12}},
  };
  for (const CsvRun& c : runs) {
    SCOPED_TRACE(c.name);
    testing::RunSetup setup;
    setup.program = c.program;
    setup.input = c.input;
    setup.arguments = {"--csv", "solution.csv"};
    const testing::RunResult run = testing::run_qiro(setup);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    ASSERT_TRUE(run.files.count("solution.csv"));
    const Report printed = read_report(run.report.value_or(""));
    std::istringstream csv(run.files.at("solution.csv"));
    const Report full = read_solution(csv);
    ASSERT_EQ(full.source, Source::solution_csv);
    EXPECT_EQ(full.n, printed.n);
    ASSERT_EQ(full.tables.size(), c.orders.size());
    for (std::size_t j = 0; j < full.tables.size(); ++j) {
      const UnknownTable& table = full.tables[j];
      ASSERT_EQ(table.columns.size(), c.orders[j]);
      const UnknownTable& shown = printed.tables.at(j);
      for (std::size_t k = 0; k < shown.columns.size(); ++k) {
        for (int l = 0; l <= full.n; ++l) {
          ASSERT_TRUE(table.columns[k].values[l] && shown.columns[k].values[l]);
          EXPECT_EQ(render_exponent_field(table.columns[k].values[l]->value, 12, 5),
                    render_exponent_field(shown.columns[k].values[l]->value, 12, 5))
              << table.columns[k].label << " at node " << l;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qiro::plot
