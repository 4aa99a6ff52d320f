// The built-in problem end to end: the complete report of the sample input, and the printed
// values against the exact solution
//   y1 = x^4 + 3x^3 + x^2 + 4x,  y2 = 12x^2 + 18x + 2  on [0, 1].
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/exact_solutions.hpp"
#include "support/result_tables.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

// y_j^(k)(x) of the exact solution.
double exact(int j, int k, double x) { return builtin_exact(j, k, x); }

// E12.5 of a value that has at most five significant digits, so that no rounding is involved.
std::string e12_5(double value) {
  // Zero needs its own case: the general path adds 1 to the exponent and would give .00000E+01.
  if (value == 0) return "  .00000E+00";
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.4e", std::fabs(value));  // d.dddde+XX
  // The mantissa moves from d.dddd to .ddddd, which raises the exponent by one. For 1.3791 the
  // text is 1.3791e+00, the exponent becomes 1 and the field .13791E+01; for 0.3 it goes from -1
  // to 0, giving .30000E+00.
  const int exponent = std::atoi(digits + 7) + 1;
  char field[32];
  std::snprintf(field, sizeof field, "%s.%c%.4sE%c%02d", value < 0 ? "-" : "", digits[0],
                digits + 2, exponent < 0 ? '-' : '+', std::abs(exponent));
  char justified[32];
  std::snprintf(justified, sizeof justified, "%12s", field);
  return justified;
}

// The columns are the node, x, and the derivatives of order 0 to 2 of unknown j. Dividing by 10
// fits only the sample's grid, N = 10 on [0, 1].
std::string data_row(int node, int j) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", node);
  const double x = node / 10.0;
  std::string row = std::string(" ").append(number).append(" ").append(e12_5(x));
  for (int k = 0; k <= 2; ++k) row.append(" ").append(e12_5(exact(j, k, x)));
  return row;
}

std::vector<std::string> expected_sample_report() {
  std::vector<std::string> report = header_records(2, 2, 4, 10, 2, 2);
  const std::vector<std::string> result_section = {
      " ",
      "       *************************************",
      "       **   OUTPUT OF EQUATION SOLUTIONS  **",
      "       *************************************",
  };
  report.insert(report.end(), result_section.begin(), result_section.end());
  // Each unknown takes 16 records: the heading, 11 rows, an empty record before nodes 0, 5 and 10,
  // and the closing rule.
  for (int j = 1; j <= 2; ++j) {
    const std::string J = std::to_string(j);
    report.push_back(std::string(" NODE         X         Y  ")
                         .append(J).append("(X)         Y  ")
                         .append(J).append("'(X)        Y  ")
                         .append(J).append("''(X) "));
    for (int node = 0; node <= 10; ++node) {
      if (node % 5 == 0) report.push_back("");
      report.push_back(data_row(node, j));
    }
    report.push_back(std::string(" ").append(78, '-'));
  }
  report.push_back("   ****** THE END OF SUBROUTINE TORVEX ******");
  return report;
}

TEST(BuiltinProblem, SampleReportLineByLine) {
  RunSetup setup;
  setup.input = source_file("sample/QIRO-INPUT.DAT");
  const RunResult result = run_qiro(setup);
  ASSERT_EQ(result.exit_code, 0);
  ASSERT_TRUE(result.report.has_value());
  // The final line end is checked on the raw text, before it is split into records.
  ASSERT_EQ(result.report->substr(result.report->size() - 2), "\r\n");
  const std::vector<std::string> expected = expected_sample_report();
  const std::vector<std::string> actual = records(*result.report);
  // The loop below indexes both lists by the same r, so a difference in length has to end the test
  // here.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(actual[r], expected[r]) << r;
  // The expected rows come from data_row itself, so one row is pinned to a literal. At x = 0.3, y1
  // = 0.0081 + 0.081 + 0.09 + 1.2 = 1.3791.
  EXPECT_EQ(data_row(3, 1), "   3   .30000E+00   .13791E+01   .55180E+01   .84800E+01");
}

std::string input_for(int N, int MDL, int MPT = 2) {
  return std::string("R T MPT MDL N A B\n2 4 ")
      .append(std::to_string(MPT)).append(" ")
      .append(std::to_string(MDL)).append(" ")
      .append(std::to_string(N)).append(" 0.0 1.0\norders\n2 2\naux\n0 0\n");
}

PrintedValues solve_builtin(int N, int MDL) {
  RunSetup setup;
  setup.input = input_for(N, MDL);
  const RunResult result = run_qiro(setup);
  // An ASSERT would need a void function, so a failed run is only recorded here and an absent
  // report is parsed as empty text.
  EXPECT_EQ(result.exit_code, 0) << result.error_output;
  return printed_values(result.report.value_or(""));
}

void expect_exact_to_printed_digits(int N, const PrintedValues& values) {
  // Two unknowns, three orders and N + 1 nodes make 66 values for N = 10. Without this check an
  // empty table would pass, as the loop would compare nothing.
  ASSERT_EQ(values.size(), static_cast<std::size_t>(2 * 3 * (N + 1)));
  for (const auto& [key, printed] : values) {
    const auto [j, k, l] = key;
    const double x = (1.0 * l) / N;
    const double wanted = exact(j, k, x);
    EXPECT_TRUE(matches_to_printed_digits(printed, wanted))
        << printed << " for " << wanted << " N=" << N << " y" << j << "^(" << k << ") at node " << l;
  }
}

TEST(BuiltinProblem, PrintLevel) {
  RunSetup setup;
  setup.input = input_for(10, 2, -1);
  std::vector<std::string> report = records(run_qiro(setup).report.value_or(""));
  // With MPT = -1 no table is printed: the 13 header records are followed directly by a blank
  // record and the end line.
  ASSERT_EQ(report.size(), 15u);
  EXPECT_EQ(report[13], " ");
  EXPECT_EQ(report[14], "   ****** THE END OF SUBROUTINE TORVEX ******");

  setup.input = input_for(10, 2, 0);
  const std::string printed = run_qiro(setup).report.value_or("");
  report = records(printed);
  // With MPT = 0 only the functions themselves are printed. The 13 header and 4 title records put
  // the heading at index 17; an empty record and nodes 0 to 2 follow, so node 3 is at 22.
  EXPECT_EQ(report[17], " NODE         X         Y  1(X)   ");
  EXPECT_EQ(report[22], "   3   .30000E+00   .13791E+01");
  EXPECT_EQ(printed_values(printed).size(), 2u * 11u);
}

TEST(BuiltinProblem, CubicRuleGivesTheExactSolutionForEveryN) {
  // As the rule is exact for this problem, each N is held to the printed digits, with no allowance
  // for a coarse grid.
  for (int N = 4; N <= 100; ++N) expect_exact_to_printed_digits(N, solve_builtin(N, 2));
}

TEST(BuiltinProblem, CubicRuleAtAThousandNodes) {
  expect_exact_to_printed_digits(1000, solve_builtin(1000, 2));
}

// The error is taken from the printed values, so it includes their rounding to five digits.
double largest_error(int N, int MDL) {
  double error = 0;
  for (const auto& [key, printed] : solve_builtin(N, MDL)) {
    const auto [j, k, l] = key;
    error = std::max(error, std::fabs(printed - exact(j, k, (1.0 * l) / N)));
  }
  return error;
}

TEST(BuiltinProblem, TrapezoidalErrorFallsAsHSquared) {
  for (int N : {5, 10, 20}) {
    // Doubling N halves the step, so an error proportional to its square falls to a quarter. The
    // tolerance accepts ratios from 3.6 to 4.4, which leaves room for higher-order terms and the
    // rounding of the printed values.
    const double ratio = largest_error(N, 1) / largest_error(2 * N, 1);
    EXPECT_NEAR(ratio, 4.0, 0.4) << N;
  }
}

}  // namespace
}  // namespace qiro::testing
