// The linear form of a statement: the coefficients of its unknowns and the rest, worked by hand,
// and each term that is not linear in the unknowns named in the message.
#include "problem_file/linear_form.hpp"

#include <gtest/gtest.h>

#include "base/run_end.hpp"
#include "problem_file/reading.hpp"

namespace qiro::problem_file {
namespace {

using test_reading::kGoodConditions;
using test_reading::kOne;
using test_reading::Mistake;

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
  const Mistake mistakes[] = {
      {"equation 1: y1''*y1 = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1*y1''"},
      {"equation 1: y1'' + sin(y1) = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: sin(y1)"},
      {"equation 1: y1'' + (x + y1)^2 = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1^2"},
      {"equation 1: y1'' + x/y1 = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: x*y1^(-1)"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A)*y1(B) = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2: condition 1 is not linear: y1(A)*y1(B)"},
  };
  test_reading::expect_refused(mistakes);
}

}  // namespace
}  // namespace qiro::problem_file
