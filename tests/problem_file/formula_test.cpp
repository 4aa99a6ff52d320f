// The evaluator's formulas: a formula longer than the evaluator reads in one piece is compiled
// in parts and gives the bits of the same operations made in the order written, checked
// against the straightforward loop of those operations.
#include "problem_file/formula.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

}  // namespace
}  // namespace qiro::problem_file
