// The formulas of the problem-file reader's last stage: a text written again shares the code
// compiled for it the first time, and every formula, shared or not, evaluates with its own
// abscissa, the variables of its own evaluation and the values of its names, whatever was
// evaluated or added in between; the expected values are the operations worked by hand.
#include "problem_file/formula_writer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qiro::problem_file {
namespace {

TEST(FormulaWriter, ATextWrittenAgainEvaluatesWithItsOwnArguments) {
  const GiNaC::symbol x("x"), a("a"), b("b"), u("u"), w("w");
  EvaluatorValues values;
  values.add(a, 0.5);
  EvaluatorVariables variables;
  variables.add(u);
  variables.add(w);
  const FormulaWriter writer(values, &variables);
  const Formula first = writer.formula(a * x + u, 1, "the first");
  const Formula other = writer.formula(a * w, 1, "the other");
  values.add(b, 3.0);  // a value named after the first formulas were written
  const Formula again = writer.formula(a * x + u, 2, "the same again");
  const Formula with_b = writer.formula(b * x + w, 2, "one with the new value");
  const std::vector<double> at_one = {1.25, -2.0};
  const std::vector<double> at_two = {4.0, 0.75};
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(first.at(0.5, at_one), 0.5 * 0.5 + 1.25);
    EXPECT_EQ(again.at(0.25, at_two), 0.5 * 0.25 + 4.0);
    EXPECT_EQ(other.at(0.5, at_one), 0.5 * -2.0);
    EXPECT_EQ(with_b.at(2.0, at_two), 3.0 * 2.0 + 0.75);
    EXPECT_EQ(first.at(0.125, at_two), 0.5 * 0.125 + 4.0);
  }
  EXPECT_EQ(again.text(), first.text());
  EXPECT_TRUE(first.depends_on_x());
  EXPECT_FALSE(other.depends_on_x());
  EXPECT_TRUE(other.varies());
}

// A writer without variables: the same constant written as weights of many terms, its value
// each time; a text of x evaluated at the nodes in turn with the copies of it.
TEST(FormulaWriter, TheCopiesOfAFormulaTakeTheAbscissaOfEachEvaluation) {
  const GiNaC::symbol x("x"), k("kappa");
  EvaluatorValues values;
  values.add(k, 0.1);
  const FormulaWriter writer(values);
  for (int repeat = 0; repeat < 3; ++repeat) {
    EXPECT_EQ(writer.constant_value(GiNaC::ex(-1), 1, "a weight"), -1.0);
    EXPECT_EQ(writer.constant_value(GiNaC::ex(k) * 3, 1, "a value"), 0.1 * 3);
  }
  std::vector<Formula> coefficients;
  for (int i = 0; i < 3; ++i) coefficients.push_back(writer.formula(k * x, 1, "a coefficient"));
  for (int i = 0; i < 3; ++i) {
    const double node = 0.25 * (i + 1);
    for (const Formula& coefficient : coefficients) {
      EXPECT_EQ(coefficient.at(node), 0.1 * node) << node;
    }
  }
}

}  // namespace
}  // namespace qiro::problem_file
