// The language of problem files from end to end: each form read into the terms it poses, each
// mistake of a statement with its exact message and position, and the condition codes the
// reader writes decoded as the assembly decodes them. Expected terms are worked by hand from the texts; values that involve
// functions are the standard library's.
#include "problem_file/problem_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "problem_file/reading.hpp"
#include "solver/condition_code.hpp"
#include "solver/core_tables.hpp"

namespace qiro::problem_file {
namespace {

using test_reading::kGood;
using test_reading::kGoodConditions;
using test_reading::kOne;
using test_reading::Mistake;
using test_reading::sizes;

// Ten significant digits hide the last-bit differences between a value the reader computes and the
// same value worked out here by another order of operations, while a wrong term still shows. Whole
// numbers come out bare: 1.0 reads "1" and -512.0 reads "-512".
std::string shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The problem as one line of text, its formulas evaluated at x: per equation "E<i>:" with
// " y<j><primes>*<coefficient>" per term and " = <right side>", per condition "C<c>:" with
// " y<j>@<node>" and " <order>*<weight>" per order, and " = <value>".
std::string posed(const PosedProblem& problem, double x) {
  // Terms are written in the order in which the problem holds them, so a comparison with the
  // expected text fixes their order as well as their values. A problem read into the nonlinear
  // form has no entries in equations, so it would show no "E" part and fail the comparison.
  std::string text;
  for (std::size_t i = 0; i < problem.equations.size(); ++i) {
    const Equation& e = problem.equations[i];
    text += "E";
    text += std::to_string(i + 1);
    text += ":";
    for (const EquationTerm& t : e.terms) {
      text += " y";
      text += std::to_string(t.j);
      // One prime per order of the derivative: k = 0 adds nothing, k = 2 makes y1''.
      text.append(static_cast<std::size_t>(t.k), '\'');
      text += "*";
      text += shown(t.coefficient.at(x));
    }
    // The "; " also follows the last part, which is why each expected text ends in a blank.
    text += " = " + shown(e.right_side.at(x)) + "; ";
  }
  for (std::size_t c = 0; c < problem.conditions.size(); ++c) {
    const Condition& k = problem.conditions[c];
    text += "C";
    text += std::to_string(c + 1);
    text += ":";
    for (const ConditionUnknown& u : k.unknowns) {
      text += " y";
      text += std::to_string(u.j);
      text += "@";
      text += std::to_string(u.s);
      for (const ConditionOrder& o : u.orders) {
        text += " ";
        text += std::to_string(o.d);
        text += "*";
        text += shown(o.weight);
      }
    }
    // The value and the weights of a condition are plain numbers, so x plays no part here, unlike
    // in the coefficients of the equations.
    text += " = " + shown(k.value) + "; ";
  }
  return text;
}

// One text to read, the run sizes it is read with, the point x at which its formulas are
// evaluated, and the line that posed() must then give.
struct Form {
  const char* name;
  std::string text;
  RunSizes sizes;
  double x;
  std::string expected;
};

// Reads each text and compares the whole problem as one line, so a missing, extra or misplaced
// term fails just as a wrong number does.
TEST(ProblemReader, EachFormPosesItsTerms) {
  const double c = std::cos(0.5);
  // In the second form, at x = 0.5, y1' moves to the left with -(0.25 + 0.5) = -0.75, and 0.5*x
  // moves to the right as 0.25. Powers group from the right: 2^3^2 is 2^9, hence -512. In the
  // third, H = 0.1 puts A + 4*H at node 4 and 3/N at node 3, and aux[2] is 5, so the right side is
  // 2.5*0.5 + 10 + 2 + 0.1. In the fourth, the ranges 3..2 and 2..1 are empty, so y9 is accepted
  // there although R = 3.
  const Form forms[] = {
      {"orders, functions, two orders of one unknown at A, a value at B",
       "# y'' + y = 2 cos x\n"
       "equation 1:  y1'' + y1 = 2*cos(x)\n"
       "condition 1: y1(A) + y1'(A) = 3\n"
       "condition 2: y1(B) = 4\n",
       sizes(1, 2, 10, 2), 0.5,
       "E1: y1*1 y1''*1 = " + shown(2 * c) + "; C1: y1@0 0*1 1*1 = 3; C2: y1@10 0*1 = 4; "},
      {"any algebraic form: products expanded, numbers exact, both sides",
       "equation 1: (1 + x)*(y1'' + y2) - 0.5*x = 2.5e-1*y1' + x*y1'\n"
       "equation 2: x^2*y2 + x*y1 + (x^2 - 4)*y2' = .5E1\n"
       "condition 1: 2*y1(A) - y1'(A)/4 = y2(B)\n"
       "condition 2: y1'(B) = 0\n"
       "condition 3: y2(A) = -2^3^2\n",
       sizes(2, 2, 10, 3), 0.5,
       "E1: y1'*-0.75 y1''*1.5 y2*1.5 = 0.25; E2: y1*0.5 y2*0.25 y2'*-3.75 = 5; "
       "C1: y1@0 0*2 1*-0.25 y2@10 0*-1 = 0; C2: y1@10 1*1 = 0; C3: y2@0 0*1 = -512; "},
      {"names of the run, lets, an indexed unknown, an interior node, a condition number",
       "let k = aux[2]/2   # 5/2\n"
       "let w = pi/R\n"
       "equation 1: y[R - 1]' = k*x + N + T + H\n"
       "equation 2: y[1 + 1]' + w*y1 = A + B\n"
       "condition 2 - 1: y1(A + 4*H) = w\n"
       "condition R: y2(3/N) = sin(w)\n",
       sizes(2, 1, 10, 2), 0.5,
       "E1: y1'*1 = " + shown(2.5 * 0.5 + 10 + 2 + 0.1) + "; E2: y1*" + shown(std::acos(-1.0) / 2) +
           " y2'*1 = 1; C1: y1@4 0*1 = " + shown(std::acos(-1.0) / 2) + "; C2: y2@3 0*1 = 1; "},
      {"for, an empty for, a sum, a continued line",
       "for i = 1..R: equation i: y[i]' - sum(j = 1..i - 1: y[j]) = \\\n"
       "    i*x\n"
       "for i = 3..2: equation i: y9' = 0\n"
       "for c = 1..R: condition c: y[c](A) + sum(j = 2..1: y9(B)) = c\n",
       sizes(3, 1, 10, 3), 0.5,
       "E1: y1'*1 = 0.5; E2: y1*-1 y2'*1 = 1; E3: y1*-1 y2*-1 y3'*1 = 1.5; "
       "C1: y1@0 0*1 = 1; C2: y2@0 0*1 = 2; C3: y3@0 0*1 = 3; "},
      {"the functions",
       "equation 1: y1' = sin(x) + cos(x) + tan(x) + asin(x) + acos(x) + atan(x) + \\\n"
       "  atan2(x, 2) + sinh(x) + cosh(x) + tanh(x) + exp(x) + log(x) + log10(x) + \\\n"
       "  sqrt(x) + abs(-x) + pow(x, 3) + min(x, 0) + max(x, 0) + besselj(1, x) + bessely(0, x)\n"
       "condition 1: y1(A) = min(2, 3) + max(2, 3)\n",
       sizes(1, 1, 10, 1), 0.5,
       "E1: y1'*1 = " +
           shown(std::sin(0.5) + c + std::tan(0.5) + std::asin(0.5) + std::acos(0.5) +
                 std::atan(0.5) + std::atan2(0.5, 2) + std::sinh(0.5) + std::cosh(0.5) +
                 std::tanh(0.5) + std::exp(0.5) + std::log(0.5) + std::log10(0.5) + std::sqrt(0.5) +
                 0.5 + 0.125 + 0 + 0.5 + std::cyl_bessel_j(1.0, 0.5) + std::cyl_neumann(0.0, 0.5)) +
           "; C1: y1@0 0*1 = 5; "},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    EXPECT_EQ(posed(read_problem(form.text, form.sizes), form.x), form.expected);
  }
}

// The mistakes of the statements and of the problem they pose as a whole.
TEST(ProblemReader, EachMistakeOfAStatementNamesItsPlace) {
  // A message gives line and column when one token or number is to blame, the line alone when a
  // statement as a whole is, and neither when the fault belongs to the whole file, as with a
  // missing equation. Each row must pass the checks made before its own: the row on six orders
  // uses an unknown of order 8, so that orders 0..5 are allowed in a condition and only the limit
  // of five is broken. In the last row the orders 2 + 0 agree with T = 2, which leaves only the
  // highest order, 2 against 3, to complain of.
  const Mistake mistakes[] = {
      {"equation 1: y1'' = 2 x\n" + kGoodConditions, kOne, "QIRO-PROBLEM.DAT:1:22: unexpected 'x'"},
      {"equation 1 y1'' = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:12: expected ':' before 'y1'"},
      {"equations 1: y1'' = 0\n", kOne,
       "QIRO-PROBLEM.DAT:1:1: expected 'let', 'for', 'equation' or 'condition'"},
      {"let pi = 3\n" + kGood, kOne, "QIRO-PROBLEM.DAT:1:5: 'pi' is a word of the language"},
      {"let a = 1\nlet a = 2\n" + kGood, kOne, "QIRO-PROBLEM.DAT:2:5: 'a' is already a name"},
      {"for i = 1..1: let a = i\n" + kGood, kOne,
       "QIRO-PROBLEM.DAT:1:15: a let cannot be repeated by a for"},
      {"for i = 1..3/2: equation i: y1'' = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:12: the last value of a for must be an integer, not 3/2"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A) + y1'(B) = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2: condition 1 takes y1 at two points, A and B: a condition takes "
       "each unknown at one point"},
      {"equation 1: y1'''''''' = 0\ncondition 1: y1(A) + y1'(A) + y1''(A) + y1'''(A) + "
       "y1''''(A) + y1'''''(A) = 0\nfor c = 2..8: condition c: y1(B) = c\n",
       sizes(1, 8, 10, 8), "QIRO-PROBLEM.DAT:2: condition 1 takes more than five orders of y1"},
      {"equation 1: y1'' = 0\ncondition 1: y1''(A) = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2:14: condition 1 takes y1'', but y1 has the order 2 in the "
       "equations: a condition takes its orders 0..1"},
      {"equation 1: y1'' = 0\ncondition 1: 0 = 1\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:2: condition 1 takes no value of an unknown"},
      {"equation 2: y1'' = 0\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:10: equation 2 is not one of 1..R, R = 1"},
      {kGood + "condition 3: y1(A) = 0\n", kOne,
       "QIRO-PROBLEM.DAT:4:11: condition 3 is not one of 1..T, T = 2"},
      {kGood + "equation 1: y1'' = 1\n", kOne,
       "QIRO-PROBLEM.DAT:4: equation 1 is given twice (first on line 1)"},
      {kGoodConditions, kOne, "QIRO-PROBLEM.DAT: equation 1 is missing"},
      {"equation 1: y1'' = 0\ncondition 2: y1(B) = 0\n", kOne,
       "QIRO-PROBLEM.DAT: condition 1 is missing"},
      {"equation 1: y1' = 0\n" + kGoodConditions, sizes(1, 1, 10, 2),
       "QIRO-PROBLEM.DAT: the highest orders of the unknowns in the equations add up to 1, "
       "the input file has T = 2"},
      {"equation 1: y1'' = 0\nequation 2: y2 = 0\n" + kGoodConditions, sizes(2, 3, 10, 2),
       "QIRO-PROBLEM.DAT: the highest order in the equations is 2, the input file's orders "
       "go up to 3"},
  };
  test_reading::expect_refused(mistakes);
}

// Every code the reader writes - up to five of the orders 0..7, ascending, at the last node or
// not - names exactly its orders when the assembly decodes it.
TEST(ProblemReader, ConditionCodesDecodeToTheirOrders) {
  // With N = 4, node 2 stands for a node that is not the last, and node 4 is the last.
  const std::int32_t N = 4;
  Table<std::int32_t, 1> MORD({Bounds{1, 1}});
  // An unknown of order 8 admits the orders 0..7 in its conditions, one for each bit of subset.
  MORD(1) = 8;
  const SystemShape shape = make_shape(1, 8, N, 8, (N + 1) + 8, MORD);
  CoreTables tables = create_tables(shape);
  // Bit d of subset says whether order d is taken: subset 5 is binary 101 and gives the orders 0
  // and 2. Counting starts at 1 because a condition without any order takes no value of an
  // unknown.
  for (unsigned subset = 1; subset < 256; ++subset) {
    std::vector<ConditionOrder> orders;
    for (std::int32_t d = 0; d < 8; ++d) {
      // The weight 1 + d differs for each order, so a weight read from the place of another order
      // is noticed.
      if (subset & (1u << d)) orders.push_back({d, 1.0 + d});
    }
    // The reader refuses a condition with more than five orders of one unknown, so such sets get
    // no code. That leaves 218 of the 255 sets, each tried at both kinds of node.
    if (orders.size() > 5) continue;
    for (const bool at_last_node : {false, true}) {
      tables.BCODE(1, 1) = condition_code(at_last_node, orders);
      // At the last node the table holds 0, not 4, yet the decoded terms must name node N.
      tables.BNODE(1, 1) = at_last_node ? 0 : 2;
      // The tables are shared by all the rounds, and weights from earlier sets stay in them. After
      // subset 1, for example, subset 2 still finds a weight at order 0, so the decoded orders
      // have to come from the code and not from which weights are nonzero.
      for (const ConditionOrder& o : orders) tables.BCOEF(1, 1, o.d) = o.weight;
      const ConditionCode decoded = decode_condition_code(shape, tables, 1, 1);
      // An assertion, because the loop below reads as many decoded terms as there are orders; with
      // another count it would compare entries that the decoder did not set.
      ASSERT_EQ(decoded.count, static_cast<std::int32_t>(orders.size())) << subset;
      for (std::size_t t = 0; t < orders.size(); ++t) {
        EXPECT_EQ(decoded.terms[t].d, orders[t].d) << subset;
        EXPECT_EQ(decoded.terms[t].s, at_last_node ? N : 2) << subset;
        EXPECT_EQ(decoded.terms[t].w, orders[t].weight) << subset;
      }
    }
  }
}

}  // namespace
}  // namespace qiro::problem_file
