// The language of problem files: each form read into the terms it poses, each mistake with its
// exact message and position, and the condition codes the reader writes decoded as the
// assembly decodes them. Expected terms are worked by hand from the texts; values that involve
// functions are the standard library's.
#include "problem/problem_language.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "solver/condition_code.hpp"
#include "solver/core_tables.hpp"

namespace qiro::problem_file {
namespace {

// R, MM, N, T on [A, B] = [0, 1] (H = 1/N), with MAUX = (3, 5, 7, ...).
RunSizes sizes(std::int32_t R, std::int32_t MM, std::int32_t N, std::int32_t T) {
  // The interval is fixed to [0, 1], so node s lies at s/N. With N = 10 the points A + 4*H and 3/N
  // in the texts below are nodes 4 and 3, and B is node 10.
  RunSizes s{0.0, 1.0, R, MM, N, T, {}};
  // The list gets one entry per unknown, R in all. With R = 2 it is (3, 5), so aux[2]/2 in a text
  // is 5/2, and with R = 1 aux[2] is already out of range.
  for (std::int32_t j = 1; j <= R; ++j) s.MAUX.push_back(2 * j + 1);
  return s;
}

// Writes a number with ten significant digits. Expected strings that are computed go through this
// function as well, so a difference in the last bits of a double does not fail a comparison, while
// a wrong coefficient does. Whole values lose their fraction: 5.0 is written "5", which the
// expected texts typed by hand rely on.
std::string shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The problem as one line of text, its formulas evaluated at x: per equation "E<i>:" with
// " y<j><primes>*<coefficient>" per term and " = <right side>", per condition "C<c>:" with
// " y<j>@<node>" and " <order>*<weight>" per order, and " = <value>".
std::string posed(const PosedProblem& problem, double x) {
  // Nothing is sorted here: terms, unknowns and orders are written as they stand in the vectors. A
  // comparison with this text therefore also fixes the sequence the reader delivers, by unknown
  // and then by rising order, as in "y1'*-0.75 y1''*1.5 y2*1.5", whatever the sequence in the
  // problem text. A change of that sequence in the reader fails the tests even if the mathematics
  // is the same.
  std::string text;
  for (std::size_t i = 0; i < problem.equations.size(); ++i) {
    const Equation& e = problem.equations[i];
    text += "E";
    text += std::to_string(i + 1);
    text += ":";
    for (const EquationTerm& t : e.terms) {
      text += " y";
      text += std::to_string(t.j);
      // One prime is appended per order of the derivative, so k = 0 leaves the bare "y2" and k = 2
      // gives "y1''".
      text.append(static_cast<std::size_t>(t.k), '\'');
      text += "*";
      // A coefficient is a formula in x, not a number, so it has a value to print only once x is
      // chosen. The right side below is treated the same way, while weights and values of
      // conditions are plain numbers.
      text += shown(t.coefficient.at(x));
    }
    text += " = " + shown(e.right_side.at(x)) + "; ";
  }
  for (std::size_t c = 0; c < problem.conditions.size(); ++c) {
    const Condition& k = problem.conditions[c];
    text += "C";
    text += std::to_string(c + 1);
    text += ":";
    // An unknown has a single node here, and the orders taken at that node follow it: y1(A) +
    // y1'(A) becomes "y1@0 0*1 1*1", that is, node 0 with weight 1 for order 0 and weight 1 for
    // order 1.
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
    text += " = " + shown(k.value) + "; ";
  }
  return text;
}

// One problem text with the sizes it is read for. The abscissa x matters for the equations alone;
// the expected string must match the output of posed to the last blank, including the "; " at its
// end.
struct Form {
  const char* name;
  std::string text;
  RunSizes sizes;
  double x;
  std::string expected;
};

// The fourth form depends on empty ranges being skipped without looking at their bodies. Both "i =
// 3..2" and "j = 2..1" run over nothing, so the y9 inside them, which is no unknown when R = 3,
// raises no complaint. The sum in equation 1 is empty too and leaves y1' alone on the left, while
// equation 3 gets -y1 - y2.
TEST(ProblemLanguage, EachFormPosesItsTerms) {
  const double c = std::cos(0.5);
  // In the second form at x = 0.5, everything with an unknown moves to the left and the rest to
  // the right. The first equation has 1 + x = 1.5 for y1'' and y2, -(0.25 + 0.5) = -0.75 for y1',
  // and 0.5*0.5 = 0.25 on the right. In the second, x^2 - 4 gives -3.75 and .5E1 gives 5.
  // Condition 1 brings y2(B) over as weight -1 at node 10, and -2^3^2 is -(2^9) = -512.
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
    // Reading and evaluating are separate steps: the sizes enter when the text is read, x only
    // when the result is printed. One string comparison then covers numbers, nodes, weights and
    // right sides together, so a failure shows the whole problem next to what was expected.
    EXPECT_EQ(posed(read_problem(form.text, form.sizes), form.x), form.expected);
  }
}

// The message is the complete text of the refusal. Its position has three forms: line and column
// where a certain token is at fault, the line alone where a whole statement is, and no line where
// something is missing from the problem or its orders disagree with the sizes.
struct Mistake {
  std::string text;
  RunSizes sizes;
  std::string message;
};

TEST(ProblemLanguage, EachMistakeNamesItsPlace) {
  // One unknown of order 2 on ten steps, with two conditions. The texts that use these sizes are
  // built around y1'' so that the mistake under test is the one reported.
  const RunSizes one = sizes(1, 2, 10, 2);
  // Two conditions satisfy T = 2. Appending them keeps a text from being refused for a missing
  // condition instead of its own mistake, and as they come last, they do not shift the lines
  // before them.
  const std::string good_conditions = "condition 1: y1(A) = 0\ncondition 2: y1(B) = 0\n";
  const std::string good = "equation 1: y1'' = 0\n" + good_conditions;
  // Lines and columns count from 1 in the text as typed. A continued statement keeps its physical
  // lines, so kapa after the backslash is at 2:3, and a statement that ends too early is reported
  // one column past its last character: "(x + 1" begins in column 20, so the missing ')' is at 26.
  // In the last case the orders 2 + 0 match T = 2 while the sizes say 3, so the sum of the orders
  // agrees and the highest order alone is wrong.
  const Mistake mistakes[] = {
      {"let kappa = 1\nequation 1: y1'' + kapa*y1 = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:2:20: unknown name 'kapa'"},
      {"equation 1: y1'' = foo(x)\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:20: unknown function 'foo'"},
      {"equation 1: y1'' = atan2(x)\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:20: atan2 takes 2 arguments"},
      {"equation 1: y1'' = sin\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:20: sin is a function: sin(...)"},
      {"equation 1: y1'' = x % 2\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:22: unexpected character '%'"},
      {"equation 1: y1'' = (x + 1\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:26: expected ')' at the end of the statement"},
      {"equation 1: y1'' = x +\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:23: expected a value at the end of the statement"},
      {"equation 1: y1'' = 2 x\n" + good_conditions, one, "QIRO-PROBLEM.DAT:1:22: unexpected 'x'"},
      {"equation 1 y1'' = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:12: expected ':' before 'y1'"},
      {"equation 1: y1'' = \\\n  kapa\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:2:3: unknown name 'kapa'"},
      {"equations 1: y1'' = 0\n", one,
       "QIRO-PROBLEM.DAT:1:1: expected 'let', 'for', 'equation' or 'condition'"},
      {"equation 1: y1'' + y2 = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:20: y2 is not an unknown: y1..y1"},
      {"equation 1: y[0]'' = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:15: y[0] is not one of y[1]..y[R], R = 1"},
      {"equation 1: y[1/2]'' = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:15: the index of y must be an integer, not 1/2"},
      {"equation 1: y1''' = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:13: y1''' has the order 3, above the largest order of the input "
       "file, 2"},
      {"equation 1: y1'' = aux[2]\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:24: aux[2] is not one of aux[1]..aux[R], R = 1"},
      {"equation 1: y1(A) = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:13: in an equation an unknown stands without a point: y1"},
      {"equation 1: y1'' = 0\ncondition 1: y1 = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2:14: in a condition an unknown takes its point: y1(A)"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A) = x\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2:22: 'x' stands only in equations"},
      {"let a = x\n" + good, one, "QIRO-PROBLEM.DAT:1:9: 'x' stands only in equations"},
      {"let a = y1\n" + good, one, "QIRO-PROBLEM.DAT:1:9: an unknown cannot stand here: y1"},
      {"let pi = 3\n" + good, one, "QIRO-PROBLEM.DAT:1:5: 'pi' is a word of the language"},
      {"let a = 1\nlet a = 2\n" + good, one, "QIRO-PROBLEM.DAT:2:5: 'a' is already a name"},
      {"for i = 1..1: let a = i\n" + good, one,
       "QIRO-PROBLEM.DAT:1:15: a let cannot be repeated by a for"},
      {"for i = 1..3/2: equation i: y1'' = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:12: the last value of a for must be an integer, not 3/2"},
      {"equation 1: y1'' = 1/(x - x)\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:21: division by zero"},
      {"equation 1: y1''*y1 = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1*y1''"},
      {"equation 1: y1'' + sin(y1) = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: sin(y1)"},
      {"equation 1: y1'' + (x + y1)^2 = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: y1^2"},
      {"equation 1: y1'' + x/y1 = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1: equation 1 is not linear: x*y1^(-1)"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A)*y1(B) = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2: condition 1 is not linear: y1(A)*y1(B)"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A) + y1'(B) = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2: condition 1 takes y1 at two points, A and B: a condition takes "
       "each unknown at one point"},
      {"equation 1: y1'' = 0\ncondition 1: y1(A + H/2) = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2:17: the point A + H/2 = 0.05 is not a node A + s*H of the grid, "
       "s = 0..N, N = 10"},
      {"equation 1: y1'' = 0\ncondition 1: y1(B + H) = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2:17: the point B + H = 1.1 is not a node A + s*H of the grid, "
       "s = 0..N, N = 10"},
      {"equation 1: y1'''''''' = 0\ncondition 1: y1(A) + y1'(A) + y1''(A) + y1'''(A) + "
       "y1''''(A) + y1'''''(A) = 0\nfor c = 2..8: condition c: y1(B) = c\n",
       sizes(1, 8, 10, 8), "QIRO-PROBLEM.DAT:2: condition 1 takes more than five orders of y1"},
      {"equation 1: y1''''''''' = 0\ncondition 1: y1''''''''(A) = 0\n", sizes(1, 9, 10, 9),
       "QIRO-PROBLEM.DAT:2:14: y1'''''''' has the order 8: a condition takes orders up to 7"},
      {"equation 1: y1'' = 0\ncondition 1: y1''(A) = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2:14: condition 1 takes y1'', but y1 has the order 2 in the "
       "equations: a condition takes its orders 0..1"},
      {"equation 1: y1'' = 0\ncondition 1: 0 = 1\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT:2: condition 1 takes no value of an unknown"},
      {"equation 2: y1'' = 0\n" + good_conditions, one,
       "QIRO-PROBLEM.DAT:1:10: equation 2 is not one of 1..R, R = 1"},
      {good + "condition 3: y1(A) = 0\n", one,
       "QIRO-PROBLEM.DAT:4:11: condition 3 is not one of 1..T, T = 2"},
      {good + "equation 1: y1'' = 1\n", one,
       "QIRO-PROBLEM.DAT:4: equation 1 is given twice (first on line 1)"},
      {good_conditions, one, "QIRO-PROBLEM.DAT: equation 1 is missing"},
      {"equation 1: y1'' = 0\ncondition 2: y1(B) = 0\n", one,
       "QIRO-PROBLEM.DAT: condition 1 is missing"},
      {"equation 1: y1' = 0\n" + good_conditions, sizes(1, 1, 10, 2),
       "QIRO-PROBLEM.DAT: the highest orders of the unknowns in the equations add up to 1, "
       "the input file has T = 2"},
      {"equation 1: y1'' = 0\nequation 2: y2 = 0\n" + good_conditions, sizes(2, 3, 10, 2),
       "QIRO-PROBLEM.DAT: the highest order in the equations is 2, the input file's orders "
       "go up to 3"},
  };
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.text);
    try {
      read_problem(mistake.text, mistake.sizes);
      // Reached when the text was accepted. This failure is not fatal, so the remaining mistakes
      // are still tried.
      ADD_FAILURE() << "read without a complaint";
    } catch (const RunRejected& rejected) {
      // The comparison is with the full string, so any change of wording, line or column in the
      // reader has to be made in the table above as well.
      EXPECT_EQ(rejected.what(), mistake.message);
    }
  }
}

// Every code the reader writes - up to five of the orders 0..7, ascending, at the last node or
// not - names exactly its orders when the assembly decodes it.
TEST(ProblemLanguage, ConditionCodesDecodeToTheirOrders) {
  const std::int32_t N = 4;
  Table<std::int32_t, 1> MORD({Bounds{1, 1}});
  // Order 8 for the single unknown leaves 0..7 as the orders a condition can take, which is the
  // full range the loop below covers.
  MORD(1) = 8;
  const SystemShape shape = make_shape(1, 8, N, 8, (N + 1) + 8, MORD);
  // The tables are made once and reused for all subsets. Weights of earlier subsets stay in BCOEF,
  // which does no harm because order d has the same weight, 1 + d, in each subset that contains
  // it.
  CoreTables tables = create_tables(shape);
  // Bit d of the subset stands for order d, so 1..255 are the non-empty choices out of eight
  // orders. Subset 5, for example, is orders 0 and 2 with weights 1 and 3.
  for (unsigned subset = 1; subset < 256; ++subset) {
    std::vector<ConditionOrder> orders;
    for (std::int32_t d = 0; d < 8; ++d) {
      // The weights differ from order to order, so a weight fetched for the wrong order cannot
      // pass unnoticed. Walking d upwards gives the ascending list that the codes are tested with.
      if (subset & (1u << d)) orders.push_back({d, 1.0 + d});
    }
    // Larger subsets are left out because a condition takes at most five orders of an unknown.
    // That leaves 8 + 28 + 56 + 70 + 56 = 218 subsets, each tried at both kinds of node.
    if (orders.size() > 5) continue;
    for (const bool at_last_node : {false, true}) {
      tables.BCODE(1, 1) = condition_code(at_last_node, orders);
      // At the last node the table holds 0, yet the decoded node must be N = 4, so that
      // information has to come from the code. Otherwise the node is read from this entry, here
      // the interior node 2.
      tables.BNODE(1, 1) = at_last_node ? 0 : 2;
      for (const ConditionOrder& o : orders) tables.BCOEF(1, 1, o.d) = o.weight;
      const ConditionCode decoded = decode_condition_code(shape, tables, 1, 1);
      // A fatal check, since the loop below indexes the decoded terms up to this count and must
      // not run when the counts differ.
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
