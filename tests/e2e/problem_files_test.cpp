// qiro-expr end to end: the problem file beside each example's problem.cpp (and beside the
// built-in problem's) gives the report that the compiled program gives, for the example's own
// input and for other rules, sizes and parameters; and the faults of the problem file itself
// end the run as the faults of the input file do.
//
// The two programs compute the same coefficients by differently ordered arithmetic (the file's
// formulas are evaluated in the order the algebra leaves them), so a printed value may differ
// in its last digit. Every text of the report must be identical and every printed value within
// one unit of its fifth significant digit, or within 1e-12 of the largest value of the report
// where a value is zero to the precision of the solve (the heat chain's cos(pi/2) at A prints
// as noise of order 1e-15 in both programs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

const std::string kProblemFile = "QIRO-PROBLEM.DAT";

// An unprivileged user, for the problem file that may not be read (root ignores permissions).
constexpr unsigned kNobody = 65534;

bool have_qiro_expr() { return std::filesystem::exists(build_path("qiro-expr")); }

struct Case {
  std::string program;       // the compiled program of the same problem
  std::string problem_file;  // in the source tree
  std::string input;         // the example's own input file when empty
};

std::string example_input(const std::string& example) {
  return source_file("examples/" + example + "/QIRO-INPUT.DAT");
}

std::vector<Case> cases() {
  const std::string oscillator = "examples/forced_oscillator/QIRO-PROBLEM.DAT";
  const std::string beam = "examples/foundation_beam/QIRO-PROBLEM.DAT";
  const std::string heat = "examples/heat_chain/QIRO-PROBLEM.DAT";
  const std::string bessel = "examples/bessel/QIRO-PROBLEM.DAT";
  const std::string builtin = "src/problem_file/QIRO-PROBLEM.DAT";
  return {
      {"qiro-example-forced_oscillator", oscillator, example_input("forced_oscillator")},
      {"qiro-example-forced_oscillator", oscillator, input_with("1 2 2 1 20 0 2", "2", "0")},
      {"qiro-example-forced_oscillator", oscillator, input_with("1 2 2 2 100 0.5 3", "2", "0")},
      {"qiro-example-foundation_beam", beam, example_input("foundation_beam")},
      {"qiro-example-foundation_beam", beam, input_with("2 4 4 1 30 0 1", "0 4", "0 0")},
      {"qiro-example-heat_chain", heat, example_input("heat_chain")},
      {"qiro-example-heat_chain", heat, input_with("1 1 1 2 20 0 1", "1", "1")},
      {"qiro-example-heat_chain", heat, input_with("2 2 1 2 20 0 1", "2*1", "3 0")},
      {"qiro-example-heat_chain", heat, input_with("3 3 1 1 20 0 1", "3*1", "3 2*0")},
      {"qiro-example-heat_chain", heat, input_with("100 100 1 2 10 0 1", "100*1", "1 99*0")},
      {"qiro-example-bessel", bessel, example_input("bessel")},
      {"qiro-example-bessel", bessel, input_with("1 2 2 2 40 2 11", "2", "0")},
      {"qiro-example-bessel", bessel, input_with("1 2 2 2 40 2 11", "2", "-3")},
      {"qiro", builtin, sample_input()},
      {"qiro", builtin, input_with("2 4 2 1 7 0 1")},
  };
}

RunResult run_with_problem_file(const std::string& program, const std::string& input,
                                const std::string& problem) {
  RunSetup setup;
  setup.program = program;
  setup.input = input;
  setup.prepare = [problem](const std::string& directory) {
    std::ofstream(directory + "/" + kProblemFile, std::ios::binary) << problem;
  };
  return run_qiro(setup);
}

// The printed values of a report: the fields .dddddE+dd with the blank or the sign before them.
const std::regex kPrintedValue("[ -]\\.[0-9]{5}E[-+][0-9]{2}");

// One unit in the fifth significant digit of a printed value.
double fifth_digit_unit(const std::string& field) {
  const int exponent = std::stoi(field.substr(field.size() - 3));
  return std::pow(10.0, exponent - 5);
}

// Compares two reports record by record: the texts between the printed values identical, the
// values within the tolerance above.
void expect_same_report(const std::string& expected, const std::string& found) {
  const std::vector<std::string> a = records(expected);
  const std::vector<std::string> b = records(found);
  ASSERT_EQ(a.size(), b.size());
  double largest = 0;
  for (const std::string& record : a) {
    for (std::sregex_iterator v(record.begin(), record.end(), kPrintedValue), end; v != end; ++v) {
      largest = std::max(largest, std::fabs(std::stod(v->str())));
    }
  }
  for (std::size_t r = 0; r < a.size(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1) + ": " + a[r] + " | " + b[r]);
    EXPECT_EQ(std::regex_replace(a[r], kPrintedValue, "#"),
              std::regex_replace(b[r], kPrintedValue, "#"));
    std::sregex_iterator va(a[r].begin(), a[r].end(), kPrintedValue);
    std::sregex_iterator vb(b[r].begin(), b[r].end(), kPrintedValue);
    for (const std::sregex_iterator end; va != end && vb != end; ++va, ++vb) {
      const double x = std::stod(va->str());
      const double y = std::stod(vb->str());
      const double unit = std::max(fifth_digit_unit(va->str()), fifth_digit_unit(vb->str()));
      EXPECT_LE(std::fabs(x - y), std::max(unit * (1 + 1e-9), 1e-12 * largest))
          << va->str() << " against " << vb->str();
    }
  }
}

TEST(ProblemFiles, ReportsAgreeWithTheCompiledPrograms) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.problem_file + " with\n" + c.input);
    RunSetup compiled;
    compiled.program = c.program;
    compiled.input = c.input;
    const RunResult expected = run_qiro(compiled);
    ASSERT_EQ(expected.exit_code, 0) << expected.error_output;
    const RunResult found =
        run_with_problem_file("qiro-expr", c.input, source_file(c.problem_file));
    ASSERT_EQ(found.exit_code, 0) << found.error_output;
    EXPECT_EQ(found.console_output, expected.console_output);
    EXPECT_EQ(found.error_output, "");
    expect_same_report(expected.report.value_or(""), found.report.value_or(""));
  }
}

// The algebra keeps the terms of a sum in an order that changes from run to run; the formulas
// are written in an order of their own, so that every run gives the same bits.
TEST(ProblemFiles, EveryRunGivesTheSameReport) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const std::string problem = source_file("examples/heat_chain/QIRO-PROBLEM.DAT");
  const std::string input = example_input("heat_chain");
  const RunResult first = run_with_problem_file("qiro-expr", input, problem);
  ASSERT_EQ(first.exit_code, 0) << first.error_output;
  for (int run = 2; run <= 4; ++run) {
    EXPECT_EQ(run_with_problem_file("qiro-expr", input, problem).report, first.report) << run;
  }
}

// A mistake in the problem file stops the run as a broken problem contract does: one report
// record after the header block, the same text on standard error, exit code 2. Most are found
// while the file is read, the right-hand side's pole while its formulas are evaluated at the
// nodes. No message shows a byte of the file that is not a printable ASCII character as it is.
TEST(ProblemFiles, MistakeStopsTheRunWithItsPosition) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const std::string conditions = "condition 1: y1(A) = 0\ncondition 2: y1(B) = 0\n";
  const std::string order_2 = input_with("1 2 2 2 10 0 1", "2", "0");
  const std::string beyond = " is not finite: it holds a number beyond the largest double";
  const struct {
    std::string problem;
    std::string message;
    std::string input;
  } mistakes[] = {
      {"let kappa = 1\nequation 1: y1'' + kapa*y1 = 0\n" + conditions,
       "QIRO-PROBLEM.DAT:2:20: unknown name 'kapa'", order_2},
      {"\nequation 1: y1'' = 1/(x - 1/2)\n" + conditions,
       "QIRO-PROBLEM.DAT:2: equation 1: the right-hand side is not finite at x = 0.5", order_2},
      {"equation 1: y1'' + 2y1 = 0\n" + conditions,
       "QIRO-PROBLEM.DAT:1:20: a number followed by a name: write 2*y1", order_2},
      {"equation 1: y1'' = x**2\n" + conditions,
       "QIRO-PROBLEM.DAT:1:21: '**' is not an operator: write x^2", order_2},
      {"equation 1: y1\u2032\u2032 = 0\n" + conditions,
       "QIRO-PROBLEM.DAT:1:15: unexpected character U+2032, a typographic prime: write '",
       order_2},
      {"equation 1: y1'' = \u2212x\n" + conditions,
       "QIRO-PROBLEM.DAT:1:20: unexpected character U+2212, a typographic minus: write -",
       order_2},
      {"equation 1: y1'' = x" + std::string(1, '\0') + "\n" + conditions,
       "QIRO-PROBLEM.DAT:1:21: unexpected character \\x00 (a control character)", order_2},
      {"equation 1: y1'' = \x1b[2Jx\n" + conditions,
       "QIRO-PROBLEM.DAT:1:20: unexpected character \\x1b (a control character)", order_2},
      {"equation 1: y1'' = \xffx\n" + conditions,
       "QIRO-PROBLEM.DAT:1:20: unexpected character \\xff (a byte that starts no character of "
       "UTF-8)",
       order_2},
      {"equation 1: y1'' = 1e400\n" + conditions,
       "QIRO-PROBLEM.DAT:1: equation 1: the right-hand side" + beyond, order_2},
      {"equation 1: y1'' + 1e308*x*10*y1 = 0\n" + conditions,
       "QIRO-PROBLEM.DAT:1: equation 1: the coefficient of y1" + beyond, order_2},
      {"equation 1: y1'' = 0\ncondition 1: y1(A) = 1e400\ncondition 2: y1(B) = 0\n",
       "QIRO-PROBLEM.DAT:2: the value of condition 1" + beyond, order_2},
      {"equation 1: y1'' = 0\n" + conditions,
       "QIRO-PROBLEM.DAT: the input gives y1 order 3, the equations use y1 up to order 2",
       input_with("1 3 2 2 10 0 1", "3", "0")},
      {"equation 1: y1'' = 0\n" + conditions, "the interval is empty (A = B = 1)",
       input_with("1 2 2 2 10 1 1", "2", "0")},
  };
  for (const auto& mistake : mistakes) {
    SCOPED_TRACE(mistake.problem);
    const RunResult result = run_with_problem_file("qiro-expr", mistake.input, mistake.problem);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.console_output, kStop);
    EXPECT_EQ(result.error_output, mistake.message + "\r\n");
    const std::vector<std::string> report = records(result.report.value_or(""));
    ASSERT_EQ(report.size(), 14u);
    EXPECT_EQ(report[13], " " + mistake.message);
  }
}

// A byte-order mark at the start is passed over and a CR alone ends a line: the file written
// so gives the report of the same file with LF line ends. A right-hand side of 2,000 terms is
// more than the evaluator reads in one piece, and 1e0000001 is 10: y1(B) = 10.
TEST(ProblemFiles, ByteOrderMarkCarriageReturnsAndLongFormulasRead) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  std::string terms;
  for (int k = 1; k <= 2000; ++k) terms += " + sin(" + std::to_string(k) + "*x)/" + std::to_string(k);
  const std::string input = input_with("1 2 2 2 10 0 1", "2", "0");
  const std::string lines = "equation 1: y1'' = 0" + terms +
                            "\ncondition 1: y1(A) = 0\ncondition 2: y1(B) = 1e0000001\n";
  std::string carriage_returns = "\xEF\xBB\xBF" + lines;
  std::replace(carriage_returns.begin(), carriage_returns.end(), '\n', '\r');
  const RunResult expected = run_with_problem_file("qiro-expr", input, lines);
  ASSERT_EQ(expected.exit_code, 0) << expected.error_output;
  const std::vector<std::string> report = records(expected.report.value_or(""));
  ASSERT_GE(report.size(), 30u);
  const RunResult found = run_with_problem_file("qiro-expr", input, carriage_returns);
  EXPECT_EQ(found.exit_code, 0) << found.error_output;
  EXPECT_EQ(found.report, expected.report);
  // Node 10 of the table of y1: X = 1, Y(X) = 10.
  bool node_10 = false;
  for (const std::string& record : report) {
    if (record.starts_with("  10 ") && record.find(".10000E+01   .10000E+02") != std::string::npos) {
      node_10 = true;
    }
  }
  EXPECT_TRUE(node_10) << expected.report.value_or("");
}

// qiro-expr's help names the problem file beside the input and the report; -h is --help.
TEST(ProblemFiles, HelpNamesTheFilesReadAndWritten) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  for (const char* option : {"--help", "-h"}) {
    RunSetup setup;
    setup.program = "qiro-expr";
    setup.arguments = {option};
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.error_output, "");
    const std::string usage =
        usage_of("qiro-expr") +
        "Solves the problem posed by QIRO-INPUT.DAT and the problem file QIRO-PROBLEM.DAT,\r\n"
        "and writes the report QIRO-OUTPUT.DAT, all in the working directory.\r\n";
    EXPECT_EQ(result.console_output.substr(0, usage.size()), usage);
  }
}

// A problem file that is missing or may not be read is a run-time error of its OPEN or READ,
// as the input file's are: exit code 1, the report holding the records written before.
TEST(ProblemFiles, MissingOrUnreadableFileIsARunTimeError) {
  if (!have_qiro_expr()) GTEST_SKIP() << "qiro-expr is not built";
  const std::string input = sample_input();
  struct Fault {
    const char* name;
    std::function<void(const std::string&)> prepare;
    bool unprivileged;
    std::string head;
  };
  const Fault faults[] = {
      {"missing", [](const std::string&) {}, false,
       "\r\nrun-time error F6416: OPEN(QIRO-PROBLEM.DAT)\r\n- the problem file does not exist\r\n"},
      {"unreadable",
       [](const std::string& directory) {
         const std::string path = directory + "/" + kProblemFile;
         std::ofstream(path) << "equation 1: y1'' = 0\n";
         ::chmod(path.c_str(), 0);
       },
       true,
       "\r\nrun-time error F6414: OPEN(QIRO-PROBLEM.DAT)\r\n- cannot open the problem file: "},
      {"a directory",
       [](const std::string& directory) {
         std::filesystem::create_directory(directory + "/" + kProblemFile);
       },
       false,
       "\r\nrun-time error F6500: READ(QIRO-PROBLEM.DAT)\r\n- cannot read the problem file: "},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    RunSetup setup;
    setup.program = "qiro-expr";
    setup.input = input;
    setup.prepare = fault.prepare;
    // Root sees the permission bits at work only as another user, where it may become one.
    if (fault.unprivileged && ::geteuid() == 0) {
      if (!can_become_user(kNobody)) continue;
      setup.user_id = kNobody;
    }
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console_output, "");
    EXPECT_EQ(result.error_output.substr(0, fault.head.size()), fault.head);
    EXPECT_EQ(records(result.report.value_or("")).size(), 13u);
  }
}

}  // namespace
}  // namespace qiro::testing
