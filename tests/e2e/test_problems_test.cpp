// Problems beyond the built-in one, each built into its own program from tests/test_problems.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/result_tables.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

// Mixed orders 0, 1 and 3: y1 = x^3, y2 = x^2 + 1, y3 = x^4 on [0, 1].
double mixed_exact(int j, int k, double x) {
  // Orders 0, 1 and 3 have 1, 2 and 4 printed derivatives, so k stays 0 for y1, is 0 or 1 for y2
  // and 0 to 3 for y3.
  switch (j) {
    case 1:
      return x * x * x;
    case 2:
      return k == 0 ? x * x + 1 : 2 * x;
    default: {
      // Indexed by k without a bounds check, so k must not exceed 3; y3'' at x = 0.5 is 12 * 0.25
      // = 3.
      const double y3[] = {x * x * x * x, 4 * x * x * x, 12 * x * x, 24 * x};
      return y3[k];
    }
  }
}

TEST(TestProblems, MixedOrdersMatchTheirExactSolution) {
  for (int N : {4, 10, 30}) {
    SCOPED_TRACE(N);
    RunSetup setup;
    setup.program = "qiro-test-mixed_orders";
    // The 4 conditions are the sum of the orders, 0 + 1 + 3.
    setup.input = "R T MPT MDL N A B\n3 4 3 2 " + std::to_string(N) +
                  " 0 1\norders\n0 1 3\naux\n0 0 0\n";
    const RunResult result = run_qiro(setup);
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_EQ(records(*result.report)[8], "                  IN THE EQUATIONS :  MM=  3");
    const PrintedValues values = printed_values(*result.report);
    // The loop below visits only values that were printed, so a missing one shows up here: N = 4
    // needs 7 * 5 = 35.
    EXPECT_EQ(values.size(), static_cast<std::size_t>((1 + 2 + 4) * (N + 1)));
    for (const auto& [key, printed] : values) {
      const auto [j, k, l] = key;
      // The factor 1.0 keeps l / N from being an integer division, which would give 0 at every
      // node before the last.
      EXPECT_TRUE(matches_to_printed_digits(printed, mixed_exact(j, k, (1.0 * l) / N)))
          << printed << " for y" << j << "^(" << k << ") at node " << l;
    }
  }
}

// Runs a test program posed for one unknown of order 2, with N = 10 on [0, 1].
RunResult run_order_two_problem(const std::string& program) {
  RunSetup setup;
  setup.program = program;
  setup.input = input_with("1 2 2 2 10 0 1", "2", "0");
  return run_qiro(setup);
}

TEST(TestProblems, SingularSystemStopsWithItsMessage) {
  const RunResult result = run_order_two_problem("qiro-test-singular");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.console_output,
            "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR\r\n" + kStop + "\r\n");
  EXPECT_EQ(result.error_output, "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR\r\n");
  // An absent report becomes empty text, so the size assertion fails before the indexing below can
  // go out of range.
  const std::vector<std::string> report = records(result.report.value_or(""));
  ASSERT_EQ(report.size(), 14u);
  EXPECT_EQ(report[12], " PRINTOUT FOR Y(X),...,Y[MPART](X) : MPT=  2");
  EXPECT_EQ(report[13], " ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR");
}

TEST(TestProblems, WritingOutsideATableStopsTheRun) {
  const RunResult result = run_order_two_problem("qiro-test-writes_outside");
  EXPECT_EQ(result.exit_code, 2);
  // Unlike the singular stop, the console shows only the stop text; the reason goes to standard
  // error and the report.
  EXPECT_EQ(result.console_output, kStop);
  // The third index is the derivative order: 3, one above the order 2 posed here.
  EXPECT_EQ(result.error_output, "index outside table PEQ(1,1,3,0)\r\n");
  const std::vector<std::string> report = records(result.report.value_or(""));
  ASSERT_EQ(report.size(), 14u);
  EXPECT_EQ(report[13], " index outside table PEQ(1,1,3,0)");
}

}  // namespace
}  // namespace qiro::testing
