#include "problem_file/problem_tables.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "problem_file/lexer.hpp"

namespace qiro::problem_file {

namespace {

std::string where(int line) {
  return std::string(kProblemFileName) + ":" + std::to_string(line) + ": ";
}

double finite_value(double value, int line, std::int32_t i, const std::string& what, double x) {
  if (std::isfinite(value)) return value;
  char abscissa[40];
  std::snprintf(abscissa, sizeof abscissa, "%.10g", x);
  throw RunRejected(where(line) + "equation " + std::to_string(i) + ": " + what +
                    " is not finite at x = " + abscissa);
}

// Equation i at every node X(l), l = 0..N: KEQ, PEQ and FEQ.
void write_equation(const Equation& equation, std::int32_t i, const std::vector<double>& X,
                    KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  const auto N = static_cast<std::int32_t>(X.size() - 1);
  const double A = X.front();
  for (const EquationTerm& term : equation.terms) {
    KEQ(i, term.j, term.k) = 1;
    const std::string what = "the coefficient of y" + std::to_string(term.j) +
                             std::string(static_cast<std::size_t>(term.k), '\'');
    const bool constant = !term.coefficient.depends_on_x();
    const double fixed =
        constant ? finite_value(term.coefficient.at(A), equation.line, i, what, A) : 0.0;
    for (std::int32_t l = 0; l <= N; ++l) {
      const double x = X[static_cast<std::size_t>(l)];
      PEQ(i, term.j, term.k, l) =
          constant ? fixed : finite_value(term.coefficient.at(x), equation.line, i, what, x);
    }
  }
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = X[static_cast<std::size_t>(l)];
    FEQ(i, l) = finite_value(equation.right_side.at(x), equation.line, i, "the right-hand side", x);
  }
}

// Condition c: for every unknown its code (integer part 1 at the last node, else 0 with the
// node in BNODE), its weights, and the value.
void write_condition(const Condition& condition, std::int32_t c, std::int32_t N, BcodeTable& BCODE,
                     BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  for (const ConditionUnknown& unknown : condition.unknowns) {
    const bool at_last_node = unknown.s == N;
    BCODE(c, unknown.j) = condition_code(at_last_node, unknown.orders);
    BNODE(c, unknown.j) = at_last_node ? 0 : unknown.s;
    for (const ConditionOrder& order : unknown.orders) {
      BCOEF(c, unknown.j, order.d) = order.weight;
    }
  }
  BVAL(c) = condition.value;
}

}  // namespace

void write_problem_equations(const PosedProblem& problem, const std::vector<double>& X,
                             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  for (std::size_t i = 0; i < problem.equations.size(); ++i) {
    write_equation(problem.equations[i], static_cast<std::int32_t>(i + 1), X, KEQ, PEQ, FEQ);
  }
}

void write_problem_tables(const PosedProblem& problem, double A, double B, std::int32_t N,
                          KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
                          BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const double H = (B - A) / N;
  std::vector<double> X(static_cast<std::size_t>(N) + 1);
  for (std::int32_t l = 0; l <= N; ++l) X[static_cast<std::size_t>(l)] = l * H + A;
  write_problem_equations(problem, X, KEQ, PEQ, FEQ);
  for (std::size_t c = 0; c < problem.conditions.size(); ++c) {
    write_condition(problem.conditions[c], static_cast<std::int32_t>(c + 1), N, BCODE, BCOEF,
                    BNODE, BVAL);
  }
}

}  // namespace qiro::problem_file
