// qiro-expr on nonlinear problems end to end: Newton's method against closed-form solutions
// (Bratu's problem on both branches, a system of mixed orders with an algebraic unknown built
// from a chosen solution), an eigenvalue through a parameter, a continuation that reaches what
// the direct start does not, and a problem without a solution that stops with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/csv_text.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

bool have_qiro_expr() { return std::filesystem::exists(build_path("qiro-expr")); }

// A run of qiro-expr with the problem file PROBLEM and the input INPUT, asking for the CSV.
RunResult run_problem(const std::string& problem, const std::string& input,
                      std::vector<std::string> arguments = {}) {
  RunSetup setup;
  setup.program = "qiro-expr";
  setup.input = input;
  setup.console_input = "\n";
  arguments.insert(arguments.end(), {"--csv", "solution.csv"});
  setup.arguments = arguments;
  setup.prepare = [problem](const std::string& directory) {
    std::ofstream(directory + "/QIRO-PROBLEM.DAT", std::ios::binary) << problem;
  };
  return run_qiro(setup);
}

// Derivative k of unknown j at every node, from the CSV of a run: (x, value) pairs.
std::vector<std::pair<double, double>> csv_column(const RunResult& run, int j, int k) {
  std::vector<std::pair<double, double>> column;
  const auto found = run.files.find("solution.csv");
  if (found == run.files.end()) {
    ADD_FAILURE() << "no solution.csv";
    return column;
  }
  const std::vector<std::string> rows = csv_records(found->second);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> cells = csv_cells(rows[r]);
    if (std::stoi(cells[0]) != j) continue;
    column.emplace_back(csv_number(cells[2]), csv_number(cells[3 + k]));
  }
  return column;
}

double largest_error(const RunResult& run, int j, int k, const std::function<double(double)>& exact) {
  double largest = 0;
  for (const auto& [x, value] : csv_column(run, j, k)) largest = std::max(largest, std::fabs(value - exact(x)));
  return largest;
}

// Bratu's problem y'' + lambda*exp(y) = 0, y(0) = y(1) = 0: y = -2 ln(cosh((x - 1/2) theta/2) /
// cosh(theta/4)), theta a root of theta = sqrt(2 lambda) cosh(theta/4), found here by
// bisection on the bracket given (the two roots for lambda = 1 lie in (0, 4) and (4, 20)).
double bratu_theta(double lambda, double low, double high) {
  const auto f = [lambda](double t) { return t - std::sqrt(2 * lambda) * std::cosh(t / 4); };
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2;
    ((f(low) < 0) == (f(middle) < 0) ? low : high) = middle;
  }
  return (low + high) / 2;
}

std::function<double(double)> bratu_solution(double theta) {
  return [theta](double x) {
    return -2 * std::log(std::cosh((x - 0.5) * theta / 2) / std::cosh(theta / 4));
  };
}

const std::string kBratu =
    "let lambda = 1\n"
    "equation 1: y1'' + lambda*exp(y1) = 0\n"
    "condition 1: y1(A) = 0\n"
    "condition 2: y1(B) = 0\n";

std::string bratu_input(int N) { return input_with("1 2 2 2 " + std::to_string(N) + " 0 1", "2", "0"); }

struct BratuCase {
  std::string guess;  // the statement added to the file
  double low, high;   // the bracket of its theta
  std::vector<std::string> arguments;
};

// Both branches at lambda = 1, on both paths: the errors at N = 40 and 160 fall as H^4, the
// order of the cubic rule.
TEST(Nonlinear, BratuBothBranchesAgainstTheClosedForm) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const BratuCase cases[] = {
      {"", 0, 4, {}},
      {"", 0, 4, {"--sparse"}},
      {"guess y1 = 16*x*(1 - x)\n", 4, 20, {}},
      {"guess y1 = 16*x*(1 - x)\n", 4, 20, {"--sparse"}},
  };
  for (const BratuCase& c : cases) {
    SCOPED_TRACE(c.guess + (c.arguments.empty() ? "dense" : "sparse"));
    const auto exact = bratu_solution(bratu_theta(1, c.low, c.high));
    double errors[2];
    for (int level = 0; level < 2; ++level) {
      const RunResult run = run_problem(kBratu + c.guess, bratu_input(level == 0 ? 40 : 160), c.arguments);
      ASSERT_EQ(run.exit_code, 0) << run.error_output;
      EXPECT_NE(run.report->find("Newton's method converged in "), std::string::npos);
      EXPECT_NE(run.error_output.find("Newton 1: damping 1, correction "), std::string::npos);
      errors[level] = largest_error(run, 1, 0, exact);
    }
    EXPECT_LT(errors[0], c.low == 0 ? 1e-6 : 1e-3);
    const double order = std::log2(errors[0] / errors[1]) / 2;
    EXPECT_GT(order, 3.5);
    EXPECT_LT(order, 4.5);
  }
}

// Beyond the turning point (lambda = 4 > 3.5138) Bratu's problem has no solution.
TEST(Nonlinear, BratuWithoutASolutionStopsWithTheMessage) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  std::string problem = kBratu;
  problem.replace(problem.find("lambda = 1"), 10, "lambda = 4");
  const RunResult run = run_problem(problem, bratu_input(40));
  EXPECT_EQ(run.exit_code, 2);
  const std::vector<std::string> lines = records(*run.report);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind(" Newton's method did not converge", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find("; try a guess or continuation"), std::string::npos);
  EXPECT_NE(run.error_output.find(lines.back().substr(1)), std::string::npos);
  EXPECT_EQ(run.files.count("solution.csv"), 0u);
}

// A system of three unknowns of orders 2, 0 and 1, nonlinear in its equations and conditions,
// built from the chosen solution y1 = sin x, y2 = exp x, y3 = 1/(1 + x).
TEST(Nonlinear, MixedOrdersWithAnAlgebraicUnknownAgainstTheChosenSolution) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const std::string problem =
      "equation 1: y1'' + y1*y2 = -sin(x) + sin(x)*exp(x)\n"
      "equation 2: y2*y3 + y1^2 = exp(x)/(1 + x) + sin(x)^2\n"
      "equation 3: y3' + y3^2 = 0\n"
      "condition 1: y1(A)^2 + y1'(A) = 1\n"
      "condition 2: y1(B) = sin(B)\n"
      "condition 3: y3(A) + y1(A)*y3(A) = 1\n"
      "guess y2 = 1\n"
      "guess y3 = 1 - x/2\n";
  const std::function<double(double)> exact[] = {
      [](double x) { return std::sin(x); }, [](double x) { return std::exp(x); },
      [](double x) { return 1 / (1 + x); }};
  double errors[2][3];
  for (int level = 0; level < 2; ++level) {
    const RunResult run = run_problem(
        problem, input_with("3 3 2 2 " + std::to_string(level == 0 ? 40 : 160) + " 0 1", "2 0 1", "0 0 0"));
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    for (int j = 1; j <= 3; ++j) errors[level][j - 1] = largest_error(run, j, 0, exact[j - 1]);
  }
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j + 1);
    EXPECT_LT(errors[0][j], 1e-6);
    EXPECT_GT(std::log2(errors[0][j] / errors[1][j]) / 2, 3.5);
  }
}

// y'' + lambda*y = 0, y(0) = 0, y'(0) = 1, y(B) = 0 on [0, B]: lambda = (pi/B)^2, the
// parameter an unknown of order 1 (R = 2, T = 3).
TEST(Nonlinear, AnEigenvalueThroughAParameter) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const std::string problem =
      "parameter lambda\n"
      "equation 1: y1'' + lambda*y1 = 0\n"
      "condition 1: y1(A) = 0\n"
      "condition 2: y1'(A) = 1\n"
      "condition 3: y1(B) = 0\n"
      "guess y1 = sin(x)\n"
      "guess lambda = 0.8\n";
  const double B = 3.14159265358979;
  const RunResult run = run_problem(problem, input_with("2 3 1 2 80 0 3.14159265358979", "2 1", "0 0"));
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  const double lambda = (M_PI / B) * (M_PI / B);
  for (const auto& [x, value] : csv_column(run, 2, 0)) EXPECT_NEAR(value, lambda, 1e-7) << x;
  for (const auto& [x, value] : csv_column(run, 2, 1)) EXPECT_EQ(value, 0.0) << x;
  EXPECT_LT(largest_error(run, 1, 0, [](double x) { return std::sin(x); }), 1e-6);
}

// Bratu's problem at lambda = 3.5, just below the turning point 3.5138: the direct start from
// zero needs 8 linear solves; continued from lambda = 1 in 10 steps, each step starts near its
// solution and needs fewer, so that within a budget of 7 only the continuation reaches the
// solution (the lower branch, theta in (0, 4.7987)).
TEST(Nonlinear, AContinuationReachesWhatTheDirectStartDoesNot) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  std::string problem = kBratu;
  problem.replace(problem.find("lambda = 1"), 10, "lambda = 3.5");
  const std::string input = bratu_input(80);
  const std::vector<std::string> budget = {"--newton-max", "7"};
  const RunResult direct = run_problem(problem, input, budget);
  EXPECT_EQ(direct.exit_code, 2);
  EXPECT_NE(direct.error_output.find("Newton's method did not converge in 7 iterations"),
            std::string::npos);
  const RunResult continued =
      run_problem(problem + "continue lambda from 1 to 3.5 in 10 steps\n", input, budget);
  ASSERT_EQ(continued.exit_code, 0) << continued.error_output;
  EXPECT_NE(continued.error_output.find("continuation 1 of 11: lambda = 1\r\n"), std::string::npos);
  EXPECT_NE(continued.error_output.find("continuation 11 of 11: lambda = 3.5\r\n"),
            std::string::npos);
  EXPECT_NE(continued.report->find("Newton's method converged at lambda = 3.5 in "),
            std::string::npos);
  EXPECT_LT(largest_error(continued, 1, 0, bratu_solution(bratu_theta(3.5, 0, 4.7987))), 1e-5);
}

// The largest true error of derivative 0 of unknown 1 relative to 1 + |y|, as --tolerance
// measures it.
double largest_relative_error(const RunResult& run, const std::function<double(double)>& exact) {
  double largest = 0;
  for (const auto& [x, value] : csv_column(run, 1, 0)) {
    largest = std::max(largest, std::fabs(value - exact(x)) / (1 + std::fabs(exact(x))));
  }
  return largest;
}

// --tolerance on nonlinear problems: Newton's method on each mesh from the solution on the
// one before, the true error within ten times the tolerance. Bratu's lower branch at
// lambda = 1 from a grid of 8; a boundary layer of width 2*eps at A, eps*y'' - y*y' = 0 with
// y(0) = 0, y(1) = -tanh(1/(2 eps)), whose solution is y = -tanh(x/(2 eps)) (eps*y'' =
// tanh*sech^2/(2 eps) = y*y'), reached by a continuation in eps on a grid of 128.
TEST(Nonlinear, ToleranceOnMeshesAgainstTheClosedForm) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const double eps = 0.01;
  const std::string layer =
      "let eps = 0.01\n"
      "continue eps from 0.1 to 0.01 in 9 steps\n"
      "equation 1: eps*y1'' - y1*y1' = 0\n"
      "condition 1: y1(A) = 0\n"
      "condition 2: y1(B) = -tanh(1/(2*eps))\n"
      "guess y1 = -x\n";
  struct Case {
    std::string problem;
    int N;
    std::function<double(double)> exact;
  };
  const Case cases[] = {
      {kBratu, 8, bratu_solution(bratu_theta(1, 0, 4))},
      {layer, 128, [eps](double x) { return -std::tanh(x / (2 * eps)); }},
  };
  for (const Case& c : cases) {
    for (const std::string tolerance : {"1e-6", "1e-9"}) {
      SCOPED_TRACE(c.problem + " TOL " + tolerance);
      const RunResult run = run_problem(c.problem, bratu_input(c.N), {"--tolerance", tolerance});
      ASSERT_EQ(run.exit_code, 0) << run.error_output;
      EXPECT_NE(run.report->find("Newton's method converged"), std::string::npos);
      EXPECT_GT(csv_column(run, 1, 0).size(), static_cast<std::size_t>(c.N) + 1);
      EXPECT_LT(largest_relative_error(run, c.exact), 10 * std::stod(tolerance));
    }
  }
}

// --guess from a CSV on nodes of its own: the upper branch of Bratu's problem solved on a
// mesh of --tolerance (unequal nodes) and read back as the first iterate of a run on 40 equal
// subintervals, without the guess statement that found it, leads there again, where the zero
// guess of the file would lead to the lower branch.
TEST(Nonlinear, AGuessFileOnOtherNodesLeadsToItsBranch) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const RunResult upper =
      run_problem(kBratu + "guess y1 = 16*x*(1 - x)\n", bratu_input(8), {"--tolerance", "1e-7"});
  ASSERT_EQ(upper.exit_code, 0) << upper.error_output;
  const std::string csv = upper.files.at("solution.csv");
  RunSetup setup;
  setup.program = "qiro-expr";
  setup.input = bratu_input(40);
  setup.console_input = "\n";
  setup.arguments = {"--guess", "guess.csv", "--csv", "solution.csv"};
  setup.prepare = [csv](const std::string& directory) {
    std::ofstream(directory + "/QIRO-PROBLEM.DAT", std::ios::binary) << kBratu;
    std::ofstream(directory + "/guess.csv", std::ios::binary) << csv;
  };
  const RunResult run = run_qiro(setup);
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_LT(largest_error(run, 1, 0, bratu_solution(bratu_theta(1, 4, 20))), 1e-3);
  // Started at the solution, to the accuracy of the mesh, the method needs few solves.
  EXPECT_EQ(run.error_output.find("Newton 5:"), std::string::npos) << run.error_output;
}

// A linear problem takes no Newton step: a guess changes nothing of its report.
TEST(Nonlinear, ALinearProblemRunsAsBefore) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const std::string problem =
      "equation 1: y1'' + y1 = 2*cos(x)\n"
      "condition 1: y1(A) = 0\n"
      "condition 2: y1(B) = (1 + B)*sin(B)\n";
  const std::string input = input_with("1 2 2 2 20 0 2", "2", "0");
  const RunResult plain = run_problem(problem, input);
  const RunResult guessed = run_problem(problem + "guess y1 = x\n", input);
  ASSERT_EQ(plain.exit_code, 0);
  EXPECT_EQ(*guessed.report, *plain.report);
  EXPECT_EQ(plain.report->find("Newton"), std::string::npos);
  EXPECT_EQ(plain.error_output, "");
}

}  // namespace
}  // namespace qiro::testing
