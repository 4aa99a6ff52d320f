// The evaluator's formulas: every formula gives the bits of its operations made in the order
// written, also when it is compiled in parts because it is longer than the evaluator reads in
// one piece, checked against the straightforward loop of those operations; and what a formula
// reads (x, a variable, only constants) is told apart, whole and in parts.
#include "problem_file/formula.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiro::problem_file {
namespace {

TEST(Formula, LongFormulasGiveTheBitsOfTheirOperationsInOrder) {
  const int terms = 6000;
  std::string sum = "(";
  std::string call_argument;
  for (int k = 1; k <= terms; ++k) {
    sum += (k > 1 ? "+" : "") + std::string("(sin((") + std::to_string(k) + "*x))/" +
           std::to_string(k + 2) + ")";
  }
  sum += ")";
  const std::string product = "(" + sum + "*" + sum + "/(" + sum + "+v0))";
  const std::string call = "(cos(" + sum + ")-1e-05*x)";
  const double x = 0.3125, v0 = 7.5;
  double expected_sum = 0;
  for (int k = 1; k <= terms; ++k) {
    const double term = std::sin(k * x) / (k + 2);
    expected_sum = k == 1 ? term : expected_sum + term;
  }
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {sum, expected_sum},
      {product, (expected_sum * expected_sum) / (expected_sum + v0)},
      {call, std::cos(expected_sum) - 1e-05 * x},
  };
  for (const auto& c : cases) {
    ASSERT_GT(c.text.size(), 20000u);
    const Formula formula(c.text, {{"v0", v0}});
    EXPECT_TRUE(formula.depends_on_x());
    EXPECT_EQ(formula.at(x), c.value);
  }
}

// x*3*0.1 at x = 0.7 is (x*3)*0.1, not x times the folded 3*0.1 (which differs in the last
// bit), at every evaluation, whichever x came before.
TEST(Formula, EveryEvaluationMakesTheOperationsAsWritten) {
  const double x = 0.7;
  ASSERT_NE((x * 3) * 0.1, x * (3 * 0.1));
  const Formula product("x*3*0.1", {});
  const Formula with_value("(v0*x)*0.1+x", {{"v0", 3.0}});
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(product.at(x), (x * 3) * 0.1);
    EXPECT_EQ(product.at(0.25), (0.25 * 3) * 0.1);
    EXPECT_EQ(with_value.at(x), ((3 * x) * 0.1) + x);
  }
}

// What a formula reads, written whole and in parts: a part's x makes the formula depend on x
// though the last part reads only the values of the parts before it.
TEST(Formula, WhatAFormulaReadsIsToldApart) {
  std::string constants = "(v0";
  std::string with_x = "(v0";
  for (int k = 1; k <= 2000; ++k) {
    constants += "+(v0/" + std::to_string(k) + ")";
    with_x += "+(v0/" + std::to_string(k) + ")";
  }
  const std::string long_constant = constants + ")";
  const std::string long_in_x = "(" + with_x + "+x)*" + long_constant + ")";
  const std::string long_in_u0 = "(" + with_x + "+u0)*" + long_constant + ")";
  ASSERT_GT(long_constant.size(), 10000u);
  const struct {
    std::string text;
    bool depends_on_x, varies;
  } cases[] = {
      {"2", false, false},   {"(v0*3)", false, false},     {"(u0*v0)", false, true},
      {"(x+u0)", true, true}, {"sin(x)", true, true},      {long_constant, false, false},
      {long_in_x, true, true}, {long_in_u0, false, true},
  };
  const std::vector<NamedValue> values = {{"v0", 0.5}};
  const std::vector<std::string> variables = {"u0"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const Formula formula(c.text, values, variables);
    EXPECT_EQ(formula.depends_on_x(), c.depends_on_x);
    EXPECT_EQ(formula.varies(), c.varies);
  }
  double sum = 0.5;
  for (int k = 1; k <= 2000; ++k) sum = sum + 0.5 / k;
  const double u0 = 1.25, x = 0.375;
  EXPECT_EQ(Formula(long_in_u0, values, variables).at(x, {&u0, 1}), (sum + u0) * sum);
  EXPECT_EQ(Formula(long_in_x, values, variables).at(x, {&u0, 1}), (sum + x) * sum);
}

// A text the evaluator cannot read is refused when the formula is made.
TEST(Formula, AnUnreadableTextIsRefusedAtOnce) {
  EXPECT_THROW(Formula("2*y", {}), std::invalid_argument);
  EXPECT_THROW(Formula("(1+", {}), std::invalid_argument);
  EXPECT_THROW(Formula("besselj(1)", {}), std::invalid_argument);
}

}  // namespace
}  // namespace qiro::problem_file
