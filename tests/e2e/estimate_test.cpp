// The error estimate end to end (--estimate): against the true errors of two examples, taken
// from the full-precision solution (--csv) and the exact solutions; on the built-in problem,
// which the cubic rule solves exactly, as rounding alone; what it says where it cannot be
// made; and the stop when the problem is not posed on the coarser grid.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/csv_text.hpp"
#include "support/exact_solutions.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

const std::string kHeader = "unknown,order,max_abs_value,estimated_max_error,observed_order,flag";

struct Row {
  double max_abs_value;
  std::string estimate;  // the cells as written: empty where absent
  std::string observed_order;
  std::string flag;
};

// The rows of an estimate file by (unknown, order), in the order written.
std::vector<std::pair<std::pair<int, int>, Row>> estimate_rows(const std::string& text) {
  const std::vector<std::string> records = csv_records(text);
  EXPECT_EQ(records.at(0), kHeader);
  std::vector<std::pair<std::pair<int, int>, Row>> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(records[r]);
    EXPECT_EQ(cells.size(), 6u) << records[r];
    rows.push_back({{std::stoi(cells[0]), std::stoi(cells[1])},
                    Row{csv_number(cells[2]), cells[3], cells[4], cells[5]}});
  }
  return rows;
}

using ExactSolution = std::function<double(int j, int k, double x)>;

// The largest |computed - exact| of every derivative of every unknown over every node, from
// the full-precision solution.
std::map<std::pair<int, int>, double> true_errors(const std::string& solution, double A,
                                                  double B, int N, const ExactSolution& exact) {
  std::map<std::pair<int, int>, double> errors;
  const std::vector<std::string> records = csv_records(solution);
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(records[r]);
    const int j = std::stoi(cells[0]);
    const double x = A + std::stoi(cells[1]) * (B - A) / N;
    for (std::size_t c = 3; c < cells.size() && !cells[c].empty(); ++c) {
      const int k = static_cast<int>(c) - 3;
      double& error = errors[{j, k}];
      error = std::max(error, std::fabs(csv_number(cells[c]) - exact(j, k, x)));
    }
  }
  return errors;
}

RunResult run_with_estimate(const std::string& program, const std::string& input) {
  RunSetup setup;
  setup.program = program;
  setup.input = input;
  setup.arguments = {"--csv", "s.csv", "--estimate", "e.csv"};
  const RunResult result = run_qiro(setup);
  EXPECT_EQ(result.exit_code, 0) << result.error_output;
  return result;
}

struct Example {
  std::string program;
  std::string parameters;  // record 2 without MDL and N: R T MPT, then A B
  std::string orders;
  double A;
  double B;
  ExactSolution exact;
};

std::string input_for(const Example& example, int MDL, int N) {
  const std::size_t split = example.parameters.find('|');
  return input_with(example.parameters.substr(0, split) + " " + std::to_string(MDL) + " " +
                        std::to_string(N) + " " + example.parameters.substr(split + 1),
                    example.orders, example.orders == "2" ? "0" : "0 0");
}

TEST(Estimate, WithinAFactorOf3OfTheTrueErrorOrFlagged) {
  const Example examples[] = {
      {"qiro-example-forced_oscillator", "1 2 2|0.0 2.0", "2", 0.0, 2.0, oscillator_exact},
      {"qiro-example-foundation_beam", "2 4 4|0.0 1.0", "0 4", 0.0, 1.0, beam_exact},
  };
  for (const Example& example : examples) {
    for (const int MDL : {1, 2}) {
      const double p = MDL == 1 ? 2 : 4;
      for (const int N : {20, 40, 80, 160}) {
        SCOPED_TRACE(example.program + " MDL " + std::to_string(MDL) + " N " +
                     std::to_string(N));
        const RunResult result = run_with_estimate(example.program, input_for(example, MDL, N));
        const auto errors = true_errors(result.files.at("s.csv"), example.A, example.B, N,
                                        example.exact);
        const auto rows = estimate_rows(result.files.at("e.csv"));
        ASSERT_EQ(rows.size(), errors.size());
        for (const auto& [key, row] : rows) {
          SCOPED_TRACE("y" + std::to_string(key.first) + "^(" + std::to_string(key.second) + ")");
          ASSERT_FALSE(row.estimate.empty());
          // The beam's middle node at N = 20 is no node of N/4 = 5: no third level there.
          if (row.flag == "condition 3 off grid") {
            EXPECT_EQ(N, 20);
            EXPECT_EQ(row.observed_order, "");
            continue;
          }
          ASSERT_FALSE(row.observed_order.empty());
          const double ratio = csv_number(row.estimate) / errors.at(key);
          // From N = 40 on the grids are fine enough for every derivative of both examples.
          if (N >= 40) {
            EXPECT_EQ(row.flag, "");
          }
          if (row.flag.empty()) {
            EXPECT_GE(ratio, 1.0 / 3);
            EXPECT_LE(ratio, 3.0);
          } else {
            EXPECT_EQ(row.flag, "coarse");
          }
          if (N == 160) {
            EXPECT_NEAR(csv_number(row.observed_order), p, 0.25);
          }
        }
      }
    }
  }
}

TEST(Estimate, ExactSolutionIsEstimatedAsRounding) {
  for (const int N : {20, 40, 80, 160}) {
    SCOPED_TRACE(N);
    const RunResult result =
        run_with_estimate("qiro", input_with("2 4 2 2 " + std::to_string(N) + " 0.0 1.0"));
    const auto errors = true_errors(result.files.at("s.csv"), 0.0, 1.0, N, builtin_exact);
    const auto rows = estimate_rows(result.files.at("e.csv"));
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& [key, row] : rows) {
      EXPECT_EQ(row.flag, "");
      EXPECT_EQ(row.observed_order, "");
      // The values lie between 2 and 42: a few units in their last place, as the true errors.
      EXPECT_LE(csv_number(row.estimate), 1e-13);
      EXPECT_LE(errors.at(key), 1e-12);
    }
  }
}

TEST(Estimate, WithoutAnEstimateTheFlagSaysWhy) {
  struct Case {
    const char* name;
    std::string program;
    std::string input;
    std::vector<std::string> flags;  // by row
    bool estimated;                  // whether the rows with a flag carry an estimate
  };
  const Case cases[] = {
      {"odd N", "qiro", input_with("2 4 2 2 21 0.0 1.0"), std::vector<std::string>(6, "odd"),
       false},
      {"N/2 below the cubic rule's 3", "qiro", input_with("2 4 2 2 4 0.0 1.0"),
       std::vector<std::string>(6, "small"), false},
      {"N/2 = 1: the beam's middle node is no node there", "qiro-example-foundation_beam",
       input_with("2 4 2 1 2 0.0 1.0", "0 4"),
       std::vector<std::string>(6, "condition 3 off grid"), false},
      // N/2 = 5 is odd: no third level; y2 and y1'' (= y2) are solved exactly by the
      // trapezoidal rule, their differences are rounding.
      {"no third level", "qiro", input_with("2 4 2 1 10 0.0 1.0"),
       {"unchecked", "unchecked", "", "", "", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_with_estimate(c.program, c.input);
    const auto rows = estimate_rows(result.files.at("e.csv"));
    ASSERT_EQ(rows.size(), c.flags.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const Row& row = rows[r].second;
      EXPECT_EQ(row.flag, c.flags[r]) << r;
      EXPECT_EQ(row.observed_order, "");
      EXPECT_EQ(!row.estimate.empty(), c.estimated) << r;
    }
  }
}

// With every option at once, the console, the report and the solution are as without the
// estimate.
TEST(Estimate, ConsoleReportAndSolutionAsWithoutIt) {
  RunSetup plain;
  plain.program = "qiro-example-forced_oscillator";
  plain.input = source_file("examples/forced_oscillator/QIRO-INPUT.DAT");
  plain.arguments = {"--csv", "s.csv"};
  RunSetup estimated = plain;
  estimated.arguments = {"--estimate", "e.csv", "--csv", "s.csv", "--tables", "t.txt"};
  const RunResult without = run_qiro(plain);
  const RunResult with = run_qiro(estimated);
  ASSERT_EQ(with.exit_code, 0);
  EXPECT_EQ(with.console_output, kDone + kPrompt + "\r\n" + kStop + "\r\n");
  EXPECT_EQ(with.console_output, without.console_output);
  EXPECT_EQ(with.report, without.report);
  EXPECT_EQ(with.files.at("s.csv"), without.files.at("s.csv"));
  EXPECT_EQ(with.files.size(), 5u);
}

// A condition at node 15 of N = 20, x = 0.75, is held at 0.75 on the coarser grids, which
// have no node there (the problem definition would name node 15 again, above N/2 = 10): the
// estimate says so instead of stopping the run, and the run's outputs are written.
TEST(Estimate, ConditionOffTheCoarserGridIsNamed) {
  RunSetup setup;
  setup.program = "qiro-test-fixed_node";
  setup.input = input_with("1 2 2 2 20 0 1", "2", "0");
  setup.arguments = {"--estimate", "e.csv", "--csv", "s.csv"};
  const RunResult result = run_qiro(setup);
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(result.files.count("s.csv"), 1u);
  const auto rows = estimate_rows(result.files.at("e.csv"));
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& [key, row] : rows) {
    EXPECT_EQ(row.flag, "condition 2 off grid");
    EXPECT_EQ(row.estimate, "");
  }
}

// The problem files of the estimate's hard cases, with their inputs.
struct HardCase {
  const char* name;
  std::string problem;
  std::string input;
};

// An observed order well off the rule's is flagged: Airy's equation y'' = x*y on [-10, 2] with
// y = Ai(x) (the values at the ends from mpmath's airyai at 30 digits: Ai(-10) =
// 0.0402412384864431906894, Ai(2) = 0.0349241304232743791353) by the trapezoidal rule at
// N = 80, whose estimate is 8 times below the true error, observed order 1.5; and the peaked
// y = 1/(0.1 + x^2), the solution of (0.1 + x^2)*y'' + 4x*y' + 2y = 0 (the second derivative
// of (0.1 + x^2)*y = 1), by the cubic rule at N = 20, whose estimate of y'' is 4 times below
// the true error, observed order 3.6 (the other derivatives far off 4).
TEST(Estimate, OrderFarFromTheRulesIsFlagged) {
  const HardCase cases[] = {
      {"Airy", "equation 1: y1'' - x*y1 = 0\n"
               "condition 1: y1(A) = 0.0402412384864431906894\n"
               "condition 2: y1(B) = 0.0349241304232743791353\n",
       input_with("1 2 2 1 80 -10.0 2.0", "2", "0")},
      {"peak", "equation 1: (0.1 + x^2)*y1'' + 4*x*y1' + 2*y1 = 0\n"
               "condition 1: y1(A) = 1/(0.1 + A^2)\n"
               "condition 2: y1(B) = 1/(0.1 + B^2)\n",
       input_with("1 2 2 2 20 -1.0 1.0", "2", "0")},
  };
  for (const HardCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.program = "qiro-expr";
    setup.input = c.input;
    const std::string problem = c.problem;
    setup.prepare = [problem](const std::string& directory) {
      std::ofstream(directory + "/QIRO-PROBLEM.DAT", std::ios::binary) << problem;
    };
    setup.arguments = {"--estimate", "e.csv"};
    const RunResult result = run_qiro(setup);
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    const auto rows = estimate_rows(result.files.at("e.csv"));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [key, row] : rows) EXPECT_EQ(row.flag, "coarse") << key.second;
  }
}

// y1'' + pi^2*y1 = 1, y1(0) = y1(1) = 0 has no solution: the run is as any other, with the
// warning on standard error and every row of the estimate flagged; the examples warn of
// nothing.
TEST(Estimate, NearlySingularSystemIsWarnedOf) {
  const std::string problem =
      "equation 1: y1'' + pi^2*y1 = 1\ncondition 1: y1(A) = 0\ncondition 2: y1(B) = 0\n";
  for (const std::string& path : {std::string(), std::string("--sparse")}) {
    for (const int N : {20, 320}) {
      SCOPED_TRACE(path + " N " + std::to_string(N));
      RunSetup setup;
      setup.program = "qiro-expr";
      setup.input = input_with("1 2 2 2 " + std::to_string(N) + " 0.0 1.0", "2", "0");
      setup.prepare = [problem](const std::string& directory) {
        std::ofstream(directory + "/QIRO-PROBLEM.DAT", std::ios::binary) << problem;
      };
      const RunResult plain = run_qiro(setup);
      EXPECT_EQ(plain.exit_code, 0);
      EXPECT_EQ(plain.console_output, kDone + kPrompt + "\r\n" + kStop + "\r\n");
      EXPECT_TRUE(plain.error_output.starts_with("warning: the system is nearly singular "
                                                 "(condition about "))
          << plain.error_output;
      EXPECT_TRUE(plain.error_output.ends_with("): the problem may have no solution or many\r\n"))
          << plain.error_output;
      setup.arguments = {"--estimate", "e.csv"};
      const RunResult estimated = run_qiro(setup);
      EXPECT_EQ(estimated.report, plain.report);
      for (const auto& [key, row] : estimate_rows(estimated.files.at("e.csv"))) {
        EXPECT_EQ(row.flag, "ill-conditioned");
      }
    }
  }
  for (const char* example : {"forced_oscillator", "foundation_beam", "bessel", "heat_chain"}) {
    for (const std::string& path : {std::string(), std::string("--sparse")}) {
      SCOPED_TRACE(std::string(example) + " " + path);
      RunSetup setup;
      setup.program = std::string("qiro-example-") + example;
      setup.input = source_file(std::string("examples/") + example + "/QIRO-INPUT.DAT");
      if (!path.empty()) setup.arguments = {path};
      const RunResult result = run_qiro(setup);
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.error_output, "");
    }
  }
}

}  // namespace
}  // namespace qiro::testing
