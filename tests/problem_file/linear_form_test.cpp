// The linear form of a statement: the coefficients of its unknowns and the rest, worked by hand,
// and each term that is not linear in the unknowns named in the message.
#include "problem_file/linear_form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/run_end.hpp"
#include "problem_file/problem_reader.hpp"
#include "problem_file/reading.hpp"

namespace qiro::problem_file {
namespace {

using test_reading::kGoodConditions;
using test_reading::kOne;

TEST(LinearForm, SplitsIntoCoefficientsAndRest) {
  const GiNaC::symbol x("x"), a("a"), b("b");
  const GiNaC::ex expanded = (3 * x * a + 2 * b - 5 + x - a * x + (1 + x) * b).expand();
  const LinearForm form = linear_form(expanded, {a, b}, "equation 3", 7);
  ASSERT_EQ(form.coefficients.size(), 2u);
  EXPECT_TRUE((form.coefficients.at(a) - 2 * x).expand().is_zero());
  EXPECT_TRUE((form.coefficients.at(b) - (3 + x)).expand().is_zero());
  EXPECT_TRUE((form.rest - (x - 5)).expand().is_zero());
}

TEST(LinearForm, RefusesAProductOfUnknowns) {
  const GiNaC::symbol x("x"), a("a"), b("b");
  try {
    linear_form((x * a * b + a).expand(), {a, b}, "equation 3", 7);
    ADD_FAILURE() << "split without a complaint";
  } catch (const RunRejected& rejected) {
    EXPECT_STREQ(rejected.what(), "QIRO-PROBLEM.DAT:7: equation 3 is not linear: a*b*x");
  }
}

TEST(LinearForm, EachTermThatIsNotLinearIsNamed) {
  const GiNaC::symbol x("x"), y("y1"), y2("y1''"), at_a("y1(A)"), at_b("y1(B)");
  struct Case {
    GiNaC::ex statement;
    SymbolSet unknowns;
    std::string what;
    std::string message;
  };
  const Case cases[] = {
      {y2 * y, {y, y2}, "equation 1", "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1*y1''"},
      {y2 + GiNaC::sin(y), {y, y2}, "equation 1",
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: sin(y1)"},
      {y2 + GiNaC::pow(x + y, 2), {y, y2}, "equation 1",
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1^2"},
      {y2 + x / y, {y, y2}, "equation 1", "QIRO-PROBLEM.DAT:1: equation 1 is not linear: x*y1^(-1)"},
      {y2 + GiNaC::pow(y2, -y), {y, y2}, "equation 1",
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1''^(-1*y1)"},
      {y2 + GiNaC::pow(y, GiNaC::numeric(1, 2)), {y, y2}, "equation 1",
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1^(1/2)"},
      {at_a * at_b, {at_a, at_b}, "condition 1",
       "QIRO-PROBLEM.DAT:1: condition 1 is not linear: y1(A)*y1(B)"},
      // Of several terms not linear, the first of their texts.
      {GiNaC::pow(y2, 2) + x * y2 + y * y2 + GiNaC::sin(y), {y, y2}, "equation 1",
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: sin(y1)"},
      {y * y2 + y2 + GiNaC::pow(y2, 2), {y, y2}, "equation 1",
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1''^2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const GiNaC::ex expanded = c.statement.expand();
    EXPECT_FALSE(linear_form_if_linear(expanded, c.unknowns));
    try {
      linear_form(expanded, c.unknowns, c.what, 1);
      ADD_FAILURE() << "split without a complaint";
    } catch (const RunRejected& rejected) {
      EXPECT_EQ(rejected.what(), c.message);
    }
  }
}

// A problem file whose equations or conditions are not linear is read into its nonlinear form:
// the residuals and the exact partial derivatives, nothing in the linear form.
TEST(LinearForm, ANonlinearStatementIsReadIntoTheNonlinearForm) {
  const std::string texts[] = {
      "equation 1: y1''*y1 = 0\n" + kGoodConditions,
      "equation 1: y1'' + sin(y1) = 0\n" + kGoodConditions,
      "equation 1: y1'' + (x + y1)^2 = 0\n" + kGoodConditions,
      "equation 1: y1'' = 0\ncondition 1: y1(A)*y1'(A) = 1\ncondition 2: y1(B) = 0\n",
  };
  // The partials of equation 1 and condition 1, by (order, node) of y1.
  const std::vector<std::pair<int, int>> equation_partials[] = {
      {{0, 0}, {2, 0}}, {{0, 0}, {2, 0}}, {{0, 0}, {2, 0}}, {{2, 0}}};
  const std::vector<std::pair<int, int>> condition_partials[] = {
      {{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}, {1, 0}}};
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    SCOPED_TRACE(texts[t]);
    const PosedProblem problem = read_problem(texts[t], kOne);
    ASSERT_TRUE(problem.nonlinear);
    EXPECT_TRUE(problem.equations.empty());
    std::vector<std::pair<int, int>> found;
    for (const Partial& p : problem.nonlinear->equations[0].partials) found.emplace_back(p.k, p.s);
    EXPECT_EQ(found, equation_partials[t]);
    found.clear();
    for (const Partial& p : problem.nonlinear->conditions[0].partials) found.emplace_back(p.k, p.s);
    EXPECT_EQ(found, condition_partials[t]);
  }
}

}  // namespace
}  // namespace qiro::problem_file
