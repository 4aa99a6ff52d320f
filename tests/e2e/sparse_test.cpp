// --sparse end to end: the solve through the sparse system of the local rules gives the
// solution of the specified solve to rounding, the same report up to the rounding of a printed
// digit, the same stop for a singular system, and works with the other options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "support/csv_text.hpp"
#include "support/result_tables.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

struct Program {
  std::string name;
  std::string input;
};

// Every derivative at every node from a --csv file, keyed (unknown, order, node).
std::map<std::tuple<int, int, int>, double> solution_values(const std::string& csv) {
  std::map<std::tuple<int, int, int>, double> values;
  const std::vector<std::string> rows = csv_records(csv);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(rows[r]);
    const int j = static_cast<int>(csv_number(cells[0]));
    const int l = static_cast<int>(csv_number(cells[1]));
    for (std::size_t c = 3; c < cells.size(); ++c) {
      if (!cells[c].empty()) values[{j, static_cast<int>(c) - 3, l}] = csv_number(cells[c]);
    }
  }
  return values;
}

// The largest difference over the nodes, for each derivative of each unknown, relative to the
// largest magnitude of that derivative.
double largest_relative_difference(const std::map<std::tuple<int, int, int>, double>& a,
                                   const std::map<std::tuple<int, int, int>, double>& b) {
  std::map<std::pair<int, int>, double> scale, difference;
  for (const auto& [key, value] : a) {
    const auto [j, k, l] = key;
    scale[{j, k}] = std::max(scale[{j, k}], std::fabs(value));
    difference[{j, k}] = std::max(difference[{j, k}], std::fabs(value - b.at(key)));
  }
  double largest = 0;
  for (const auto& [derivative, d] : difference) {
    largest = std::max(largest, scale[derivative] > 0 ? d / scale[derivative] : d);
  }
  return largest;
}

// One unit in the fifth significant digit of a printed value.
double last_digit(double printed) {
  if (printed == 0) return 0;
  return std::pow(10.0, std::floor(std::log10(std::fabs(printed))) + 1 - 5);
}

RunResult run(const Program& program, std::vector<std::string> arguments) {
  RunSetup setup;
  setup.program = program.name;
  setup.input = program.input;
  setup.arguments = std::move(arguments);
  return run_qiro(setup);
}

TEST(Sparse, SameSolutionAndReportAsTheSpecifiedSolve) {
  const Program programs[] = {
      {"qiro", input_with("2 4 2 2 10 0 1")},
      {"qiro", input_with("2 4 2 1 57 0 1")},
      {"qiro", input_with("2 4 2 2 3 0 1")},
      {"qiro-example-forced_oscillator", input_with("1 2 2 2 40 0 2", "2", "0")},
      {"qiro-example-foundation_beam", input_with("2 4 4 2 20 0 1", "0 4", "0 0")},
      {"qiro-example-foundation_beam", input_with("2 4 4 1 31 0 1", "0 4", "0 0")},
      {"qiro-example-heat_chain", input_with("10 10 1 2 50 0 1", "10*1", "1 9*0")},
      {"qiro-example-bessel", input_with("1 2 2 2 45 2 11", "2", "1")},
      {"qiro-test-mixed_orders", input_with("3 4 3 2 30 0 1", "0 1 3", "0 0 0")},
      {"qiro-test-mixed_orders", input_with("3 4 3 1 12 0 1", "0 1 3", "0 0 0")},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name + " " + program.input);
    const RunResult dense = run(program, {"--csv", "s.csv"});
    const RunResult sparse = run(program, {"--sparse", "--csv", "s.csv"});
    ASSERT_EQ(dense.exit_code, 0) << dense.error_output;
    ASSERT_EQ(sparse.exit_code, 0) << sparse.error_output;
    EXPECT_EQ(sparse.console_output, dense.console_output);
    EXPECT_LE(largest_relative_difference(solution_values(dense.files.at("s.csv")),
                                          solution_values(sparse.files.at("s.csv"))),
              1e-10);
    // The reports differ at most in the last printed digit of a value whose digits sit on a
    // rounding tie, and in values that are rounding errors of an exact zero (below 1e-10 of
    // the largest value of their derivative); header and closing line are the same.
    const std::vector<std::string> dense_report = records(*dense.report);
    const std::vector<std::string> sparse_report = records(*sparse.report);
    ASSERT_EQ(sparse_report.size(), dense_report.size());
    EXPECT_EQ(std::vector(sparse_report.begin(), sparse_report.begin() + 13),
              std::vector(dense_report.begin(), dense_report.begin() + 13));
    EXPECT_EQ(sparse_report.back(), dense_report.back());
    const PrintedValues dense_values = printed_values(*dense.report);
    const PrintedValues sparse_values = printed_values(*sparse.report);
    ASSERT_EQ(sparse_values.size(), dense_values.size());
    std::map<std::pair<int, int>, double> scale;
    for (const auto& [key, printed] : dense_values) {
      const auto [j, k, l] = key;
      scale[{j, k}] = std::max(scale[{j, k}], std::fabs(printed));
    }
    for (const auto& [key, printed] : dense_values) {
      const auto [j, k, l] = key;
      const double allowed = std::max(1.01 * last_digit(printed), 1e-10 * scale[{j, k}]);
      EXPECT_LE(std::fabs(sparse_values.at(key) - printed), allowed)
          << printed << " " << sparse_values.at(key) << " for y" << j << "^(" << k << ") at node "
          << l;
    }
  }
}

// The built-in problem at N = 50000: the global matrix would take 720 GB, the sparse system a
// few MB. Its solution is a polynomial that the cubic rule integrates exactly, y1 = x^4 + 3x^3
// + x^2 + 4x and y2 = 12x^2 + 18x + 2 on [0, 1], so every printed digit is right.
TEST(Sparse, SolvesWhereTheGlobalMatrixDoesNotFit) {
  const int N = 50000;
  const Program builtin{"qiro", input_with("2 4 0 2 " + std::to_string(N) + " 0 1")};
  const RunResult dense = run(builtin, {});
  EXPECT_EQ(dense.exit_code, 1);
  EXPECT_NE(dense.error_output.find("run-time error F6773"), std::string::npos);
  const RunResult sparse = run(builtin, {"--sparse"});
  ASSERT_EQ(sparse.exit_code, 0) << sparse.error_output;
  const PrintedValues values = printed_values(*sparse.report);
  ASSERT_EQ(values.size(), 2u * (N + 1));
  for (const auto& [key, printed] : values) {
    const auto [j, k, l] = key;
    const double x = (1.0 * l) / N;
    const double exact = j == 1 ? x * x * x * x + 3 * x * x * x + x * x + 4 * x
                                : 12 * x * x + 18 * x + 2;
    EXPECT_TRUE(matches_to_printed_digits(printed, exact)) << printed << " for y" << j
                                                           << " at node " << l;
  }
}

TEST(Sparse, SingularSystemStopsAsTheSpecifiedSolveStops) {
  const Program singular{"qiro-test-singular", input_with("1 2 2 2 10 0 1", "2", "0")};
  const RunResult dense = run(singular, {});
  const RunResult sparse = run(singular, {"--sparse", "--csv", "s.csv"});
  EXPECT_EQ(sparse.exit_code, 2);
  EXPECT_EQ(sparse.exit_code, dense.exit_code);
  EXPECT_EQ(sparse.console_output,
            "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR\r\n" + kStop + "\r\n");
  EXPECT_EQ(sparse.report, dense.report);
  EXPECT_EQ(sparse.error_output, dense.error_output);
  EXPECT_EQ(sparse.files.count("s.csv"), 0u);
}

TEST(Sparse, WithTheOtherOptions) {
  const Program beam{"qiro-example-foundation_beam", input_with("2 4 4 2 40 0 1", "0 4", "0 0")};
  const RunResult dense = run(beam, {"--estimate", "e.csv", "--csv", "s.csv", "--tables", "t"});
  const RunResult sparse =
      run(beam, {"--estimate", "e.csv", "--sparse", "--csv", "s.csv", "--tables", "t"});
  ASSERT_EQ(dense.exit_code, 0) << dense.error_output;
  ASSERT_EQ(sparse.exit_code, 0) << sparse.error_output;
  EXPECT_EQ(sparse.files.at("t"), dense.files.at("t"));
  const std::vector<std::string> dense_rows = csv_records(dense.files.at("e.csv"));
  const std::vector<std::string> sparse_rows = csv_records(sparse.files.at("e.csv"));
  ASSERT_EQ(sparse_rows.size(), dense_rows.size());
  EXPECT_EQ(sparse_rows[0], dense_rows[0]);
  for (std::size_t r = 1; r < dense_rows.size(); ++r) {
    SCOPED_TRACE(dense_rows[r]);
    const std::vector<std::string> d = csv_cells(dense_rows[r]);
    const std::vector<std::string> s = csv_cells(sparse_rows[r]);
    ASSERT_EQ(s.size(), d.size());
    EXPECT_EQ(s[0], d[0]);  // unknown
    EXPECT_EQ(s[1], d[1]);  // order
    EXPECT_EQ(s[5], d[5]);  // flag
    for (std::size_t c = 2; c <= 4; ++c) {
      if (d[c].empty()) {
        EXPECT_EQ(s[c], d[c]);
        continue;
      }
      EXPECT_NEAR(csv_number(s[c]), csv_number(d[c]), 1e-6 * std::fabs(csv_number(d[c])));
    }
  }
}

// The libraries of the multifrontal solve, METIS and the serial OpenBLAS, reach the process only
// when a solve factors a multifrontal system (the loader's list of the files it maps, on
// standard error through LD_DEBUG=files): not in the sample run, and in a run of the heat chain
// of 50 cells (100 unknowns per node), whose solution they give, the cells' temperatures
// y_j = cos(x + j pi / 50) to within the error of the rule.
TEST(Sparse, TheMultifrontalSolveLoadsItsLibrariesWhenItFirstNeedsThem) {
  if (!QIRO_LIBRARIES_ON_DEMAND) GTEST_SKIP() << "this build links METIS and the BLAS";
  const auto loaded = [](const RunResult& result, const std::string& library) {
    return result.error_output.find(library) != std::string::npos;
  };
  RunSetup sample;
  sample.input = sample_input();
  sample.environment = {"LD_DEBUG=files"};
  const RunResult small = run_qiro(sample);
  ASSERT_EQ(small.exit_code, 0);
  EXPECT_TRUE(loaded(small, "libc.so"));  // the list is there
  EXPECT_FALSE(loaded(small, "libmetis"));
  EXPECT_FALSE(loaded(small, "libopenblas"));

  RunSetup chain;
  chain.program = "qiro-example-heat_chain";
  chain.input = input_with("50 50 1 2 40 0 1", "50*1", "1 49*0");
  chain.arguments = {"--sparse", "--csv", "s.csv"};
  chain.environment = {"LD_DEBUG=files"};
  const RunResult wide = run_qiro(chain);
  ASSERT_EQ(wide.exit_code, 0);
  EXPECT_TRUE(loaded(wide, "libmetis"));
  EXPECT_TRUE(loaded(wide, "libopenblas"));
  const std::map<std::tuple<int, int, int>, double> values =
      solution_values(wide.files.at("s.csv"));
  ASSERT_EQ(values.size(), 50u * 2 * 41);
  for (const auto& [key, value] : values) {
    const auto [j, k, l] = key;
    const double phase = l / 40.0 + j * std::numbers::pi / 50;
    EXPECT_NEAR(value, k == 0 ? std::cos(phase) : -std::sin(phase), 1e-4)
        << "y" << j << "^(" << k << ") at node " << l;
  }
}

}  // namespace
}  // namespace qiro::testing
