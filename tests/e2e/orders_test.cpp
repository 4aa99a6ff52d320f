// --order P end to end: the local rules of orders 6 and 8 show their orders on examples with
// closed-form solutions (the beam's conditions include one at the interior node N/2); orders
// 2 and 4 are the trapezoidal and cubic rules of --sparse, output for output; the estimate
// takes p = P; and a grid too coarse for the order is refused before the report's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/csv_text.hpp"
#include "support/exact_solutions.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

using ExactSolution = std::function<double(int j, int k, double x)>;

struct Example {
  std::string program;
  std::string parameters;  // record 2 without MDL and N: R T MPT, then A B
  std::string orders;
  std::string aux;
  double A;
  double B;
  ExactSolution exact;
};

const Example kOscillator{"qiro-example-forced_oscillator", "1 2 2|0.0 2.0", "2", "0", 0.0, 2.0,
                          oscillator_exact};
const Example kBeam{"qiro-example-foundation_beam", "2 4 4|0.0 1.0", "0 4", "0 0", 0.0, 1.0,
                    beam_exact};
const Example kBessel{"qiro-example-bessel", "1 2 2|2.0 11.0", "2", "1", 2.0, 11.0,
                      bessel_exact};

std::string input_for(const Example& example, int MDL, int N) {
  const std::size_t split = example.parameters.find('|');
  return input_with(example.parameters.substr(0, split) + " " + std::to_string(MDL) + " " +
                        std::to_string(N) + " " + example.parameters.substr(split + 1),
                    example.orders, example.aux);
}

RunResult run(const Example& example, int MDL, int N, std::vector<std::string> arguments) {
  RunSetup setup;
  setup.program = example.program;
  setup.input = input_for(example, MDL, N);
  setup.arguments = std::move(arguments);
  return run_qiro(setup);
}

// The largest |computed - exact| of the derivatives k = 0..MORD(j) of unknown j, over every
// node, from the full-precision solution; J = 0 for every unknown at once.
double true_error(const std::string& solution, const Example& example, int N, int J = 0,
                  int K = -1) {
  double error = 0;
  const std::vector<std::string> records = csv_records(solution);
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(records[r]);
    const int j = std::stoi(cells[0]);
    if (J != 0 && j != J) continue;
    const double x = example.A + std::stoi(cells[1]) * (example.B - example.A) / N;
    for (std::size_t c = 3; c < cells.size() && !cells[c].empty(); ++c) {
      const int k = static_cast<int>(c) - 3;
      if (K >= 0 && k != K) continue;
      error = std::max(error, std::fabs(csv_number(cells[c]) - example.exact(j, k, x)));
    }
  }
  return error;
}

// The largest error of every derivative at N and 2N, and the order log2 of their ratio,
// against the closed forms. The grids are moderate ones where the orders hold: order 8 comes
// out at 9 to 10 on the coarsest grids, and the errors at 2N stay at least twenty times above
// the rounding of the solve (about 1e-14 on these examples, where order 8 on the oscillator
// ends at N = 60).
TEST(Orders, SixAndEightObservedAgainstClosedForms) {
  struct Case {
    const Example* example;
    int P;
    int N;
    double tolerance;
  };
  const Case cases[] = {
      {&kOscillator, 6, 20, 0.3},
      {&kBeam, 6, 20, 0.3},
      {&kOscillator, 8, 20, 0.4},
      {&kBessel, 8, 80, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example->program + " --order " + std::to_string(c.P) + " N " +
                 std::to_string(c.N));
    double error[2];
    for (const int level : {0, 1}) {
      const int N = c.N << level;
      const RunResult result = run(*c.example, 2, N, {"--order", std::to_string(c.P), "--csv",
                                                      "s.csv"});
      ASSERT_EQ(result.exit_code, 0) << result.error_output;
      error[level] = true_error(result.files.at("s.csv"), *c.example, N);
    }
    EXPECT_GT(error[1], 2e-13);
    EXPECT_NEAR(std::log2(error[0] / error[1]), c.P, c.tolerance)
        << error[0] << " " << error[1];
  }
}

// Orders 2 and 4 are the rules of MDL 1 and 2 on the local-rule path: every output the same,
// byte for byte, with the conditions of the beam at A, B and N/2.
TEST(Orders, TwoAndFourAreTheSparseRulesOfMdlOneAndTwo) {
  for (const int MDL : {1, 2}) {
    for (const int N : {8, 20, 33}) {
      SCOPED_TRACE("MDL " + std::to_string(MDL) + " N " + std::to_string(N));
      const std::vector<std::string> outputs = {"--csv", "s.csv", "--estimate", "e.csv",
                                                "--tables", "t.txt"};
      std::vector<std::string> sparse = outputs, ordered = outputs;
      sparse.push_back("--sparse");
      ordered.insert(ordered.end(), {"--order", std::to_string(2 * MDL)});
      const RunResult expected = run(kBeam, MDL, N, sparse);
      const RunResult result = run(kBeam, MDL, N, ordered);
      ASSERT_EQ(expected.exit_code, 0) << expected.error_output;
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.console_output, expected.console_output);
      EXPECT_EQ(result.report, expected.report);
      EXPECT_EQ(result.files, expected.files);
    }
  }
}

// The estimate of --order 6 is Richardson's with p = 6, on the beam whose conditions name
// the interior node N/2 (so the coarser grids pose the same problem): every derivative within
// a factor of 3 of its true error, unflagged, its observed order near 6.
TEST(Orders, EstimateTakesTheOrderOfTheRules) {
  const int N = 40;
  const RunResult result =
      run(kBeam, 2, N, {"--order", "6", "--csv", "s.csv", "--estimate", "e.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  const std::vector<std::string> rows = csv_records(result.files.at("e.csv"));
  ASSERT_EQ(rows.size(), 7u);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r]);
    const std::vector<std::string> cells = csv_cells(rows[r]);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[5], "");
    const double error =
        true_error(result.files.at("s.csv"), kBeam, N, std::stoi(cells[0]), std::stoi(cells[1]));
    const double ratio = csv_number(cells[3]) / error;
    EXPECT_GE(ratio, 1.0 / 3);
    EXPECT_LE(ratio, 3.0);
    EXPECT_NEAR(csv_number(cells[4]), 6.0, 0.3);
  }
}

// The estimate's coarser grids below P-1 subintervals give no estimate: flagged small.
TEST(Orders, EstimateOnGridsTooCoarseForTheOrder) {
  const RunResult result = run(kOscillator, 2, 12, {"--order", "8", "--estimate", "e.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  const std::vector<std::string> rows = csv_records(result.files.at("e.csv"));
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(csv_cells(rows[r]).at(5), "small") << rows[r];
  }
}

// Order P interpolates at P nodes: N below P-1 is refused, before the report's header, as the
// cubic rule's N below 3 is.
TEST(Orders, GridTooCoarseForTheOrderIsRefused) {
  const RunResult result = run(kOscillator, 1, 6, {"--order", "8", "--csv", "s.csv"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.error_output, "order 8 needs n of at least 7\r\n");
  EXPECT_EQ(result.report, "  order 8 needs n of at least 7\r\n");
  EXPECT_EQ(result.console_output, kStop);
  EXPECT_EQ(result.files.count("s.csv"), 0u);
  EXPECT_EQ(run(kOscillator, 1, 7, {"--order", "8"}).exit_code, 0);
}

}  // namespace
}  // namespace qiro::testing
