// The listing of the problem definition (--tables) end to end: every entry a problem sets, one
// line each, its codes decoded by hand here from the rules of the condition codes; the listing
// kept when the run then stops; none when the problem definition itself fails.
#include <gtest/gtest.h>

#include <string>

#include "support/csv_text.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

// The test problem with every kind of code on [0, 1] with N = 4: the nodes are 0, 0.25, ...,
// and MAUX(1) chooses the first code.
RunSetup every_code(int variant) {
  RunSetup setup;
  setup.program = "qiro-test-every_code";
  setup.input = input_with("3 5 2 2 4 0 1", "1 2 2", std::to_string(variant) + " 0 0");
  setup.arguments = {"--tables", "t.txt"};
  return setup;
}

// The lines of its listing before the conditions: the flags (k = 2 above MORD(1) = 1 is not
// read; only the value 1 adds a term), the coefficients and the right-hand sides 2x, 6x, 6x.
std::string equation_lines() {
  std::string lines =
      "KEQ(1,1,1) = 1\n"
      "KEQ(1,1,2) = 1 (not read: mord(1) = 1)\n"
      "KEQ(2,1,0) = 2 (no term: only 1 adds one)\n"
      "KEQ(2,2,2) = 1\n"
      "KEQ(3,3,2) = 1\n";
  for (const char* term : {"1,1,1", "2,2,2", "3,3,2"}) {
    for (int l = 0; l <= 4; ++l) {
      lines += "PEQ(" + std::string(term) + "," + std::to_string(l) + ") = 1\n";
    }
  }
  const char* right_sides[3][5] = {{"0", "0.5", "1", "1.5", "2"},
                                   {"0", "1.5", "3", "4.5", "6"},
                                   {"0", "1.5", "3", "4.5", "6"}};
  for (int i = 1; i <= 3; ++i) {
    for (int l = 0; l <= 4; ++l) {
      lines += "FEQ(" + std::to_string(i) + "," + std::to_string(l) + ") = " +
               right_sides[i - 1][l] + "\n";
    }
  }
  return lines;
}

// Its conditions, with the first code's line given.
std::string condition_lines(const std::string& first_code) {
  return first_code +
         "BNODE(1,1) = -1\n"
         "BCOEF(1,1,0) = 1\n"
         "BCODE(1,2) = -2.5 -> no term\n"         // integer part -2
         "BCODE(1,3) = 0.9 -> no term\n"          // the first digit, 9, ends the list
         "BVAL(1) = 1\n"
         "BCODE(2,2) = 0.08888888 -> node 2: orders 0\n"
         "BNODE(2,2) = 2\n"
         "BCOEF(2,2,0) = 1\n"
         "BCODE(2,3) = 0.08888888 -> no term: bnode below -1 drops orders 0\n"
         "BNODE(2,3) = -5\n"
         "BCOEF(2,3,0) = 7\n"
         "BVAL(2) = 0.125\n"                       // x(2)^3
         "BCODE(3,2) = 1.01888888 -> B: orders 0 1\n"  // integer part 1: node N
         "BNODE(3,2) = 3\n"
         "BCOEF(3,2,0) = 1\n"
         "BCOEF(3,2,1) = 1\n"
         "BVAL(3) = 4\n"
         "BCODE(4,3) = 0.1 -> A: orders 1 0 0 0 0\n"  // no 8 or 9: five digits
         "BNODE(4,3) = 0\n"
         "BCOEF(4,3,0) = 0.5\n"
         "BCOEF(4,3,1) = 1\n"
         "BVAL(4) = 1\n"
         "BCODE(5,3) = 2.08888888 -> B: orders 0\n"   // integer part 2: BNODE = 4 = N
         "BNODE(5,3) = 4\n"
         "BCOEF(5,3,0) = 1\n"
         "BVAL(5) = 2\n"
         "BCOEF(7,1,0) = 3\n";                     // beyond the T = 5 conditions
}

TEST(Tables, EveryKindOfEntryAndCode) {
  RunSetup plain = every_code(0);
  plain.arguments.clear();
  const RunResult without = run_qiro(plain);
  const RunResult result = run_qiro(every_code(0));
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  EXPECT_EQ(result.files.at("t.txt"),
            equation_lines() + condition_lines("BCODE(1,1) = 0.08888888 -> B: orders 0\n"));
  EXPECT_EQ(result.console_output, without.console_output);
  EXPECT_EQ(result.report, without.report);
}

TEST(Tables, KeptWhenTheRunThenStops) {
  RunSetup setup = every_code(1);
  setup.arguments.insert(setup.arguments.end(), {"--csv", "s.csv"});
  const RunResult result = run_qiro(setup);
  const std::string reason = "condition 1, unknown 1: bcode names order 1, mord is 1";
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.error_output, reason + "\r\n");
  EXPECT_EQ(result.files.at("t.txt"),
            equation_lines() +
                condition_lines("BCODE(1,1) = 0.18888888 -> stops the run: " + reason + "\n"));
  EXPECT_EQ(result.files.count("s.csv"), 0u);
}

TEST(Tables, NoneWhenTheProblemDefinitionFails) {
  RunSetup setup;
  setup.program = "qiro-test-writes_outside";
  setup.input = input_with("1 2 2 2 10 0 1", "2", "0");
  setup.arguments = {"--tables", "t.txt"};
  const RunResult result = run_qiro(setup);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.files.size(), 2u);
}

TEST(Tables, BuiltinCodesAreSinglePrecisionValues) {
  RunSetup setup;
  setup.input = sample_input();
  setup.arguments = {"--tables", "t.txt"};
  const RunResult result = run_qiro(setup);
  ASSERT_EQ(result.exit_code, 0);
  const std::vector<std::string> lines = csv_records(result.files.at("t.txt"));
  // KEQ: 7 flags; PEQ: 5 coefficients at 11 nodes; FEQ: 2 right-hand sides at 11 nodes; four
  // conditions of four lines each.
  ASSERT_EQ(lines.size(), 7u + 5 * 11 + 2 * 11 + 4 * 4);
  EXPECT_EQ(lines[0], "KEQ(1,1,0) = 0");
  EXPECT_EQ(lines[7 + 11 + 3], "PEQ(1,2,1,3) = 0.30000000000000004");
  EXPECT_EQ(lines[7 + 55], "FEQ(1,0) = 20");
  const std::vector<std::string> conditions(lines.end() - 16, lines.end());
  EXPECT_EQ(conditions[0], "BCODE(1,1) = 0.08888888359069824 -> A: orders 0");
  EXPECT_EQ(conditions[4], "BCODE(2,1) = 0.18888887763023376 -> A: orders 1");
  EXPECT_EQ(conditions[8], "BCODE(3,2) = 0.08888888359069824 -> B: orders 0");
  EXPECT_EQ(conditions[9], "BNODE(3,2) = 10");
  EXPECT_EQ(conditions[14], "BCOEF(4,2,1) = 1");
  EXPECT_EQ(conditions[15], "BVAL(4) = 42");
}

}  // namespace
}  // namespace qiro::testing
