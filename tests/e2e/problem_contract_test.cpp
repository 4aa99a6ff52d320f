// A problem definition that breaks its contract, end to end: an exception out of PROBDEF, an
// entry it had to write and did not, an entry that is not finite, and finite data whose
// solution is not finite. Each stops the run with exit code 2, the report keeping what was
// written and ending with a record that says why, the same text on standard error.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

RunResult run_problem(const std::string& program, const std::string& input) {
  RunSetup setup;
  setup.program = program;
  setup.input = input;
  return run_qiro(setup);
}

// A stop of the run on TEXT after the records REPORT_BEFORE.
void expect_stop(const RunResult& result, const std::vector<std::string>& report_before,
                 const std::string& text) {
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.console_output, kStop);
  EXPECT_EQ(result.error_output, text + "\r\n");
  std::vector<std::string> report = report_before;
  report.push_back(" " + text);
  EXPECT_EQ(result.report, joined(report));
}

// What std::vector::at says for index 5 of a vector of 3, as the standard library words it.
std::string out_of_range_text() {
  try {
    static_cast<void>(std::vector<double>(3).at(5));
  } catch (const std::out_of_range& error) {
    return error.what();
  }
  return "";
}

TEST(ProblemContract, AnExceptionOutOfTheProblemDefinitionStopsTheRun) {
  struct Case {
    int variant;
    std::string text;
  };
  const Case cases[] = {
      {1, "the problem definition failed: the table of coefficients is missing"},
      {2, "the problem definition failed: " + out_of_range_text()},
      {3, "the problem definition failed: an exception that is no std::exception"},
      {4, "first line\\x0asecond\\x09line \\xe9"},
      {0, "MAUX(1) must be 1 to 5"},
      {6, "MAUX(1) must be 1 to 5"},
  };
  const std::vector<std::string> header = header_records(1, 2, 2, 10, 2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    expect_stop(run_problem("qiro-test-throws",
                            input_with("1 2 2 2 10 0 1", "2", std::to_string(c.variant))),
                header, c.text);
  }
}

TEST(ProblemContract, RunningOutOfMemoryInTheProblemDefinitionIsAStorageError) {
  const RunResult result = run_problem("qiro-test-throws", input_with("1 2 2 2 10 0 1", "2", "5"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.console_output, "");
  EXPECT_EQ(result.error_output,
            "\r\nrun-time error F6773\r\n- no storage for the problem definition\r\n");
  EXPECT_EQ(result.report, joined(header_records(1, 2, 2, 10, 2, 2)));
}

// The unwritten-entries problem, R = 2, MORD = (2, 1), N = 10 on [0, 1], with MAUX(1) = fault.
RunResult run_entries(int fault) {
  return run_problem("qiro-test-unwritten_entries",
                     input_with("2 3 2 2 10 0 1", "2 1", std::to_string(fault) + " 0"));
}

TEST(ProblemContract, EntriesThatMustBeWrittenAndAreNotOrAreNotFinite) {
  struct Case {
    int fault;
    std::string text;
  };
  const Case cases[] = {
      {1, "FEQ(1,3) was not written"},
      {2, "FEQ(1,3) is infinite"},
      {3, "PEQ(1,1,2,4) is not a number"},
      {4, "PEQ(1,1,2,10) was not written"},
      {5, "BCOEF(1,1,1) was not written"},
      {6, "BVAL(2) is infinite"},
      {7, "FEQ(2,0) was not written"},
      {8, "FEQ(1,5) is not a number"},
      {11, "BCOEF(1,1,0) was not written"},
  };
  const std::vector<std::string> header = header_records(2, 2, 3, 10, 2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expect_stop(run_entries(c.fault), header, c.text);
  }
}

TEST(ProblemContract, EntriesThatAreNeverReadNeedNotBeWritten) {
  const RunResult sound = run_entries(0);
  ASSERT_EQ(sound.exit_code, 0) << sound.error_output;
  // y1 = x^2 at node 10 (x = 1): 1, 2, 2; y2 = x: 1, 1.
  const std::vector<std::string> rows = records(sound.report.value_or(""));
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "  10   .10000E+01   .10000E+01   .20000E+01   .20000E+01"),
            rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "  10   .10000E+01   .10000E+01   .10000E+01"),
            rows.end());
  for (const int fault : {9, 10}) {
    SCOPED_TRACE(fault);
    const RunResult result = run_entries(fault);
    EXPECT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.report, sound.report);
  }
}

// The printed fields of each unknown's result table, by unknown, then node, then order; the
// report's tables with every order in one column group (MPT < 4).
using PrintedTables = std::vector<std::vector<std::vector<std::string>>>;

PrintedTables printed_fields(const std::string& report) {
  PrintedTables tables;
  const std::regex heading(R"( NODE +X +Y +\d+\(X\).*)");
  for (const std::string& row : records(report)) {
    if (std::regex_match(row, heading)) {
      tables.emplace_back();
      continue;
    }
    if (tables.empty() || row.size() < 30 || row.substr(0, 2) == " -" || row[4] != ' ') continue;
    std::vector<std::string> fields;
    for (std::size_t start = 17; start + 13 <= row.size(); start += 13) {
      fields.push_back(row.substr(start + 1, 12));
    }
    tables.back().push_back(fields);
  }
  return tables;
}

TEST(ProblemContract, ASolutionThatIsNotFiniteIsReportedAndStopsTheRun) {
  // Finite data: a right-hand side of 1e308 (with the trapezoidal rule on [0, 2], y2' passes
  // the largest double after x = 1.8; with y2 in the equation on [0, 10], the solve itself
  // overflows).
  const std::string inputs[] = {
      input_with("2 4 2 1 10 0 2", "2 2", "1 0"),
      input_with("2 4 2 2 10 0 10", "2 2", "2 0"),
  };
  const std::regex message(R"(unknown (\d+) is not finite: its derivative (\d+) is (infinite|not a number) at node (\d+))");
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const RunResult result = run_problem("qiro-test-huge_right_hand_side", input);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.console_output, kStop);
    std::smatch named;
    const std::string text = result.error_output.substr(0, result.error_output.size() - 2);
    ASSERT_TRUE(std::regex_match(text, named, message)) << result.error_output;
    // The report as it is, the closing line, then the message.
    const std::vector<std::string> report = records(result.report.value_or(""));
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report.back(), " " + text);
    EXPECT_EQ(report[report.size() - 2], "   ****** THE END OF SUBROUTINE TORVEX ******");
    // The named value is the first that the report prints as not finite, taking the unknowns
    // in turn, each derivative by derivative and node by node.
    const PrintedTables tables = printed_fields(*result.report);
    std::string first;
    for (std::size_t j = 0; j < tables.size() && first.empty(); ++j) {
      for (std::size_t k = 0; k < tables[j].front().size() && first.empty(); ++k) {
        for (std::size_t l = 0; l < tables[j].size() && first.empty(); ++l) {
          const std::string& field = tables[j][l][k];
          if (field.find('#') == std::string::npos) continue;
          first = std::to_string(j + 1) + " " + std::to_string(k) + " " + std::to_string(l) +
                  (field.find("INF") != std::string::npos ? " infinite" : " not a number");
        }
      }
    }
    EXPECT_EQ(first, named[1].str() + " " + named[2].str() + " " + named[4].str() + " " +
                         named[3].str());
  }
}

TEST(ProblemContract, ASystemFarBelowOrderOneIsSingular) {
  // Everything times 2^-40: the pivots fall below the absolute threshold.
  const RunResult result = run_problem("qiro-test-huge_right_hand_side",
                                       input_with("2 4 2 2 10 0 1", "2 2", "3 0"));
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.console_output,
            "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR\r\n" + kStop + "\r\n");
  const RunResult unscaled = run_problem("qiro-test-huge_right_hand_side",
                                         input_with("2 4 2 2 10 0 1", "2 2", "0 0"));
  EXPECT_EQ(unscaled.exit_code, 0);
}

}  // namespace
}  // namespace qiro::testing
