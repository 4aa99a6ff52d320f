// --tolerance and the values between the nodes end to end, against closed-form solutions: the
// boundary layer eps*y'' + y' = 0 and two examples meet the tolerance on meshes of their own
// (true error within 10*TOL, every condition's node kept); a tolerance out of reach within
// --max-nodes writes the report and the CSV of the last mesh and exits 2 with its message; a
// problem definition posed on equal subintervals only is refused; --at and --at-count give
// the interpolated derivatives at their points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/csv_text.hpp"
#include "support/exact_solutions.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

using ExactSolution = std::function<double(int j, int k, double x)>;

// y = (1 - exp(-x/eps)) / (1 - exp(-1/eps)), derivatives k = 0..2.
ExactSolution layer_exact(double eps) {
  return [eps](int, int k, double x) {
    const double scale = -std::expm1(-1 / eps);
    if (k == 0) return -std::expm1(-x / eps) / scale;
    return std::pow(-1 / eps, k - 1) * std::exp(-x / eps) / eps / scale;
  };
}

std::string layer_problem(const std::string& eps) {
  return "let eps = " + eps +
         "\n"
         "equation 1: eps*y1'' + y1' = 0\n"
         "condition 1: y1(A) = 0\n"
         "condition 2: y1(B) = 1\n";
}

struct Problem {
  std::string name;
  std::string problem_file;
  std::string input;
  ExactSolution exact;
};

RunResult run_problem(const Problem& problem, std::vector<std::string> arguments,
                      const std::string& points = "") {
  RunSetup setup;
  setup.program = "qiro-expr";
  setup.input = problem.input;
  setup.arguments = std::move(arguments);
  const std::string text = problem.problem_file;
  setup.prepare = [text, points](const std::string& directory) {
    std::ofstream(directory + "/QIRO-PROBLEM.DAT", std::ios::binary) << text;
    if (!points.empty()) std::ofstream(directory + "/points.txt", std::ios::binary) << points;
  };
  return run_qiro(setup);
}

// The largest |computed - exact| / (1 + |exact|) over the derivatives 0..LEVEL of every
// unknown in a CSV of --csv or --at (column 3 the abscissa, then d0, d1, ...).
double scaled_true_error(const std::string& csv, const ExactSolution& exact, int level) {
  double error = 0;
  const std::vector<std::string> rows = csv_records(csv);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(rows[r]);
    const int j = static_cast<int>(csv_number(cells[0]));
    const double x = csv_number(cells[2]);
    for (int k = 0; k <= level && 3 + k < static_cast<int>(cells.size()); ++k) {
      if (cells[3 + k].empty()) continue;
      const double want = exact(j, k, x);
      error = std::max(error, std::fabs(csv_number(cells[3 + k]) - want) / (1 + std::fabs(want)));
    }
  }
  return error;
}

// The abscissas of the nodes of a CSV of --csv, of unknown 1.
std::vector<double> node_abscissas(const std::string& csv) {
  std::vector<double> x;
  const std::vector<std::string> rows = csv_records(csv);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(rows[r]);
    if (cells[0] == "1") x.push_back(csv_number(cells[2]));
  }
  return x;
}

const Problem kOscillator{"forced oscillator",
                          source_file("examples/forced_oscillator/QIRO-PROBLEM.DAT"),
                          input_with("1 2 2 2 8 0.0 2.0", "2", "0"), oscillator_exact};
// Condition 3 at the middle node, which every mesh must keep.
const Problem kBeam{"beam", source_file("examples/foundation_beam/QIRO-PROBLEM.DAT"),
                    input_with("2 4 4 2 8 0.0 1.0", "0 4", "0 0"), beam_exact};

TEST(Tolerance, MeetsTheToleranceAgainstClosedForms) {
  struct Case {
    Problem problem;
    std::string tolerance;
    std::vector<std::string> more;
    int level;  // the print level MPT of the input
  };
  const Case cases[] = {
      {{"layer 1e-3", layer_problem("1e-3"), input_with("1 2 1 2 10 0.0 1.0", "2", "0"),
        layer_exact(1e-3)},
       "1e-6", {}, 1},
      {{"layer 1e-6", layer_problem("1e-6"), input_with("1 2 1 1 10 0.0 1.0", "2", "0"),
        layer_exact(1e-6)},
       "1e-6", {}, 1},
      {{"layer 1e-5, order 6", layer_problem("1e-5"),
        input_with("1 2 1 2 10 0.0 1.0", "2", "0"), layer_exact(1e-5)},
       "1e-8", {"--order", "6"}, 1},
      {kOscillator, "1e-8", {}, 2},
      {kBeam, "1e-7", {}, 4},
  };
  for (const Case& c : cases) {
    for (const std::string& tolerance : {c.tolerance}) {
      SCOPED_TRACE(c.problem.name + " at " + tolerance);
      std::vector<std::string> arguments = {"--tolerance", tolerance, "--csv", "s.csv"};
      arguments.insert(arguments.end(), c.more.begin(), c.more.end());
      const RunResult result = run_problem(c.problem, arguments);
      ASSERT_EQ(result.exit_code, 0) << result.error_output;
      EXPECT_EQ(result.error_output, "");
      const double error = scaled_true_error(result.files.at("s.csv"), c.problem.exact, c.level);
      EXPECT_LE(error, 10 * std::stod(tolerance));
      // The first and last nodes are A and B; the nodes are strictly increasing.
      const std::vector<double> x = node_abscissas(result.files.at("s.csv"));
      EXPECT_EQ(x.front(), 0.0);
      EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
      EXPECT_EQ(std::adjacent_find(x.begin(), x.end()), x.end());
    }
  }
}

TEST(Tolerance, KeepsTheNodeOfAnInteriorCondition) {
  const RunResult result = run_problem(kBeam, {"--tolerance", "1e-7", "--csv", "s.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  const std::vector<double> x = node_abscissas(result.files.at("s.csv"));
  EXPECT_NE(std::find(x.begin(), x.end(), 0.5), x.end());
  // The mesh is not the input's: the report's table shows its own abscissas.
  EXPECT_NE(x.size(), 9u);
}

TEST(Tolerance, NotMetWithinTheBoundWritesTheLastMeshAndExits2) {
  const Problem layer{"layer", layer_problem("1e-4"), input_with("1 2 1 2 10 0.0 1.0", "2", "0"),
                      layer_exact(1e-4)};
  const RunResult result =
      run_problem(layer, {"--tolerance", "1e-8", "--max-nodes", "100", "--csv", "s.csv"});
  EXPECT_EQ(result.exit_code, 2);
  const std::regex message(
      "tolerance 1e-08 not met: estimated error [0-9.e+-]+ with [0-9,]+ nodes\r\n$");
  EXPECT_TRUE(std::regex_search(result.error_output, message)) << result.error_output;
  ASSERT_TRUE(result.files.count("s.csv"));
  const std::vector<double> x = node_abscissas(result.files.at("s.csv"));
  EXPECT_LE(x.size(), 100u);
  // The report ends with the message after the tables of the last mesh.
  ASSERT_TRUE(result.report);
  const std::vector<std::string> report = records(*result.report);
  EXPECT_NE(report.back().find("tolerance 1e-08 not met"), std::string::npos);
  EXPECT_NE(result.console_output.find(kStop), std::string::npos);
}

TEST(Tolerance, RefusedForAProblemPosedOnEqualSubintervalsOnly) {
  RunSetup setup;
  setup.program = "qiro-example-forced_oscillator";
  setup.input = kOscillator.input;
  setup.arguments = {"--tolerance", "1e-6"};
  const RunResult result = run_qiro(setup);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.error_output.find("--tolerance needs a problem that can be posed on any mesh"),
            std::string::npos)
      << result.error_output;
}

TEST(ValuesBetweenNodes, AtPointsAndAtCountAgainstClosedForms) {
  // The cubic rule's nodes are good to about 1e-7 at N = 40; Hermite interpolation of y and y'
  // from y, y', y'' keeps that order between them (h^6 and h^4 from exact nodal values).
  const Problem oscillator{"oscillator", kOscillator.problem_file,
                           input_with("1 2 2 2 40 0.0 2.0", "2", "0"), oscillator_exact};
  struct Case {
    std::vector<std::string> arguments;
    std::string points;
    std::vector<double> expected_x;
  };
  const Case cases[] = {
      {{"--at", "points.txt", "v.csv"}, "0.123\n 1.5 \n\n2\n0\n", {0.123, 1.5, 2.0, 0.0}},
      {{"--at-count", "5", "v.csv"}, "", {0.0, 0.5, 1.0, 1.5, 2.0}},
      {{"--at", "points.txt", "v.csv", "--tolerance", "1e-9"}, "0.7\n1.95\n", {0.7, 1.95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult result = run_problem(oscillator, c.arguments, c.points);
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    const std::string& csv = result.files.at("v.csv");
    const std::vector<std::string> rows = csv_records(csv);
    ASSERT_EQ(rows.size(), c.expected_x.size() + 1);
    EXPECT_EQ(rows[0], "unknown,point,x,d0,d1,d2");
    for (std::size_t p = 0; p < c.expected_x.size(); ++p) {
      EXPECT_EQ(csv_number(csv_cells(rows[p + 1])[2]), c.expected_x[p]);
    }
    EXPECT_LE(scaled_true_error(csv, oscillator_exact, 1), 1e-6);
  }
}

TEST(ValuesBetweenNodes, RefusedPointsStopTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    std::string points;
    int exit_code;
    std::string error_part;
  };
  const Case cases[] = {
      {{"--at", "points.txt", "v.csv"}, "3.5\n", 2, "lies outside the interval"},
      {{"--at", "points.txt", "v.csv"}, "1\nx\n", 1, "line 2 of the points file is not a number"},
      {{"--at-count", "1", "v.csv"}, "", 2, "the count must be a whole number of at least 2"},
      {{"--at", "points.txt"}, "1\n", 2, "missing POINTS FILE after --at"},
      {{"--at", "points.txt", "v.csv", "--at-count", "3", "w.csv"}, "1\n", 2,
       "--at-count is given twice, or with --at"},
      {{"--csv", "points.txt", "--at", "points.txt", "v.csv"}, "1\n", 2,
       "--csv points.txt names the points file points.txt"},
      {{"--max-nodes", "50"}, "", 2, "--max-nodes needs --tolerance"},
      {{"--tolerance", "0"}, "", 2, "the tolerance must be a positive number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult result = run_problem(kOscillator, c.arguments, c.points);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.error_output.find(c.error_part), std::string::npos) << result.error_output;
    EXPECT_FALSE(result.files.count("v.csv"));
  }
}

}  // namespace
}  // namespace qiro::testing
