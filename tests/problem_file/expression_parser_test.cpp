// The expressions of a problem file: the precedence and grouping of the grammar, worked by hand
// (-2^2 is -(2^2), ^ groups to the right, - and / to the left), and each mistake of an
// expression with its exact message and position.
#include "problem_file/expression_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem_file/reading.hpp"

namespace qiro::problem_file {
namespace {

using test_reading::kGood;
using test_reading::kGoodConditions;
using test_reading::kOne;
using test_reading::Mistake;
using test_reading::sizes;

// The value of the constant expression TEXT, exactly.
GiNaC::ex constant(const std::string& text) {
  // These sizes supply the names used in the cases: R = 2, N = 10 and T = 4, so max(R, T) is 4 and
  // aux[2] + N is 5 + 10 = 15.
  const RunSizes run = sizes(2, 2, 10, 4);
  const double H = 0.1;
  // The scope comes first because the writer is made from its values, and the parser needs both.
  // The scope and the parser are given the same run and H and must agree on them.
  Scope scope(run, H);
  const FormulaWriter writer(scope.evaluator_values());
  const std::vector<Statement> statements = split_statements(text);
  // The text is expected to hold a statement; an empty result would make at(0) throw instead of
  // reading past the end. The tokens are taken from the same statement the stream is opened on.
  TokenStream in(statements.at(0), tokens_of(statements.at(0)));
  ExpressionParser parser(in, scope, writer, run, H);
  const GiNaC::ex value = parser.expression(Place::Constant);
  // Without this check, a parser that stopped early would return the value of the beginning of the
  // text and ignore the rest.
  in.expect_end();
  return value;
}

// The cases are chosen so that a wrong grouping changes the number: 2^3^2 would be 64 instead of
// 512 if grouped to the left, and 1 - 2 - 3 would be 2 and 8/2/2 would be 8 if grouped to the
// right. The sum over 4..1 is empty and gives 0. Fractions are stated exactly: 0.5 + .25 + 1e1 is
// 43/4, and min(3, 1/2) + max(2, 4) is 9/2.
TEST(ExpressionParser, PrecedenceAndGroupingAreTheGrammars) {
  const struct {
    const char* text;
    GiNaC::numeric value;
  } cases[] = {
      {"-2^2", -4},
      {"2^3^2", 512},
      {"1 - 2 - 3", -4},
      {"8/2/2", 2},
      {"2 + 3*4", 14},
      {"(2 + 3)*4", 20},
      {"2*-3", -6},
      {"--2", 2},
      {"0.5 + .25 + 1e1", GiNaC::numeric(43, 4)},
      {"sum(k = 1..4: k^2)", 30},
      {"sum(k = 4..1: k^2)", 0},
      {"min(3, 1/2) + max(R, T)", GiNaC::numeric(9, 2)},
      {"aux[2] + N", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The streamed value is computed only when the check fails, so a passing case parses its text
    // once.
    EXPECT_TRUE(constant(c.text).is_equal(c.value)) << constant(c.text);
  }
}

// Whole problem texts are used rather than bare expressions, because the message must carry the
// line and column in the file. Several cases hinge on a boundary: A + H/2 = 0.05 falls between
// nodes 0 and 1, and B + H = 1.1 would be node 11 of a grid that ends at 10. In the last one the
// sizes allow order 9, so y1'''''''' passes the limit of the input file and meets the limit of 7
// for conditions. In 1/(x - x) the divisor is recognised as zero without a value for x, and the
// column is that of the '/'.
TEST(ExpressionParser, EachMistakeNamesItsPlace) {
  const Mistake mistakes[] = {
      {"let kappa = 1\nequation 1: y1'' + kapa*y1 = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:2:20: unknown name 'kapa'"},
      {"equation 1: y1'' = foo(x)\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:20: unknown function 'foo'"},
      {"equation 1: y1'' = atan2(x)\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:20: atan2 takes 2 arguments"},
      {"equation 1: y1'' = sin\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:20: sin is a function: sin(...)"},
      {"equation 1: y1'' = (x + 1\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:26: expected ')' at the end of the statement"},
      {"equation 1: y1'' = x +\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:23: expected a value at the end of the statement"},
      {"equation 1: y1'' + y2 = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:20: y2 is not an unknown: y1..y1"},
      {"equation 1: y[0]'' = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:15: y[0] is not one of y[1]..y[R], R = 1"},
      {"equation 1: y[1/2]'' = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:15: the index of y must be an integer, not 1/2"},
      {"equation 1: y1''' = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:13: y1''' has the order 3, above the largest order of the input "
       "file, 2"},
      {"equation 1: y1'' = aux[2]\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:24: aux[2] is not one of aux[1]..aux[R], R = 1"},
      {"equation 1: y1(A) = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:13: in an equation an unknown stands without a point: y1"},
      {"equation 1: y1'' = 0\ncondition 1: y1 = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2:14: in a condition an unknown takes its point: y1(A)"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A) = x\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2:22: 'x' stands only in equations"},
      {"let a = x\n" + kGood, kOne, "QIRO-PROBLEM.DAT:1:9: 'x' stands only in equations"},
      {"let a = y1\n" + kGood, kOne, "QIRO-PROBLEM.DAT:1:9: an unknown cannot stand here: y1"},
      {"equation 1: y1'' = 1/(x - x)\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:21: division by zero"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A + H/2) = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2:17: the point A + H/2 = 0.05 is not a node A + s*H of the grid, "
       "s = 0..N, N = 10"},
      {"equation 1: y1'' = 0\ncondition 1: y1(B + H) = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2:17: the point B + H = 1.1 is not a node A + s*H of the grid, "
       "s = 0..N, N = 10"},
      {"equation 1: y1''''''''' = 0\ncondition 1: y1''''''''(A) = 0\n", sizes(1, 9, 10, 9),
       "QIRO-PROBLEM.DAT:2:14: y1'''''''' has the order 8: a condition takes orders up to 7"},
  };
  test_reading::expect_refused(mistakes);
}

}  // namespace
}  // namespace qiro::problem_file
