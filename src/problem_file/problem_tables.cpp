/*
 * Turns a problem already read into the numbers of the problem tables, by one of two paths. A
 * linear problem has its formulas evaluated at the nodes directly; a nonlinear one is expanded
 * about the iterate in YSOL, which write_guesses can fill beforehand. The conditions of both paths
 * end in the same writer. Formula results evaluated here are tested for finiteness before they are
 * stored, and a failed test throws, which can leave the tables partly filled.
 */
#include "problem_file/problem_tables.hpp"

#include <algorithm>
#include <functional>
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

// Hands the value back unchanged, so that the check can wrap an evaluation in place; x serves the
// message alone.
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
  // X must hold at least one node: N is its size less one, so 5 nodes give N = 4.
  const auto N = static_cast<std::int32_t>(X.size() - 1);
  const double A = X.front();
  for (const EquationTerm& term : equation.terms) {
    KEQ(i, term.j, term.k) = 1;
    const std::string what = "the coefficient of y" + std::to_string(term.j) +
                             std::string(static_cast<std::size_t>(term.k), '\'');
    // A coefficient free of x is evaluated once, at A, and copied to every node; if it is not
    // finite, the message therefore names A.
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
    // BNODE is 0 for the first node and for the last, so only the integer part of the code tells
    // them apart. With N = 10, s = 3 gives BNODE 3, while s = 0 and s = 10 both give 0.
    const bool at_last_node = unknown.s == N;
    BCODE(c, unknown.j) = condition_code(at_last_node, unknown.orders);
    BNODE(c, unknown.j) = at_last_node ? 0 : unknown.s;
    for (const ConditionOrder& order : unknown.orders) {
      BCOEF(c, unknown.j, order.d) = order.weight;
    }
  }
  BVAL(c) = condition.value;
}

// A value of the linearisation, which must be finite.
double finite_at(double value, int line, const std::string& what, double x) {
  if (std::isfinite(value)) return value;
  char abscissa[40];
  std::snprintf(abscissa, sizeof abscissa, "%.10g", x);
  throw RunRejected(where(line) + what + " is not finite at the iterate, x = " + abscissa);
}

std::string written_derivative(std::int32_t j, std::int32_t k) {
  return "y" + std::to_string(j) + std::string(static_cast<std::size_t>(k), '\'');
}

// The index of the node of X nearest the abscissa x.
std::int32_t nearest_node(const std::vector<double>& X, double x) {
  // X must be non-empty and run in one direction; where B lies below A it descends, and the search
  // needs the reversed comparison.
  const bool ascending = X.front() <= X.back();
  const auto at = ascending ? std::lower_bound(X.begin(), X.end(), x)
                            : std::lower_bound(X.begin(), X.end(), x, std::greater<>());
  auto l = at - X.begin();
  // The search gives the first node at or past x, so the nearest is that one or the one before.
  // For nodes 0, 0.5, 1 and x = 0.6 it gives l = 2, and 0.1 <= 0.4 steps back to 1. A tie goes to
  // the lower index, and an x past the end takes the last node without reading beyond it.
  if (at == X.end() || (l > 0 && std::fabs(X[l - 1] - x) <= std::fabs(*at - x))) --l;
  return static_cast<std::int32_t>(l);
}

// Equation i at every node X(l): the partial derivatives at the iterate as coefficients, minus
// the residual as right-hand side.
void write_linearised_equation(const NonlinearForm& form, std::int32_t i,
                               const std::vector<double>& X, const Table<double, 3>& YSOL,
                               KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  const NonlinearEquation& equation = form.equations[static_cast<std::size_t>(i - 1)];
  const std::string name = "equation " + std::to_string(i) + ": ";
  const Bounds& unknowns = YSOL.bounds(0);
  const Bounds& orders = YSOL.bounds(1);
  // One buffer in the order of equation_variables, refilled at each node before any formula is
  // evaluated there.
  std::vector<double> values(form.equation_variables.size());
  for (const Partial& partial : equation.partials) KEQ(i, partial.j, partial.k) = 1;
  for (std::size_t l = 0; l < X.size(); ++l) {
    const double x = X[l];
    const auto node = static_cast<std::int32_t>(l);
    for (std::size_t v = 0; v < values.size(); ++v) {
      const auto [j, k] = form.equation_variables[v];
      // A derivative outside the bounds of YSOL counts as zero: if the orders end at 2, y1'''
      // enters the formulas as 0.
      values[v] = k <= orders.hi && j <= unknowns.hi ? YSOL(j, k, node) : 0.0;
    }
    for (const Partial& partial : equation.partials) {
      PEQ(i, partial.j, partial.k, node) = finite_at(
          partial.derivative.at(x, values), equation.line,
          name + "the partial derivative by " + written_derivative(partial.j, partial.k), x);
    }
    // The minus sign makes the solution of the tables a correction to the iterate. For a residual
    // y1' - y1^2 at y1 = 3, y1' = 1, the residual is -8, so FEQ is 8, with coefficients 1 for y1'
    // and -6 for y1.
    FEQ(i, node) =
        -finite_at(equation.residual.at(x, values), equation.line, name + "the residual", x);
  }
}

// Condition c at the iterate: the partial derivatives of its terms as weights, minus its
// residual as value; VALUES the condition variables at the iterate; the point of each term, on
// the grid of A and H, the node of X nearest it.
void write_linearised_condition(const NonlinearForm& form, std::int32_t c, double A, double H,
                                const std::vector<double>& X, const std::vector<double>& values,
                                BcodeTable& BCODE, BcoefTable& BCOEF, BnodeTable& BNODE,
                                BvalVector& BVAL) {
  const NonlinearCondition& nonlinear = form.conditions[static_cast<std::size_t>(c - 1)];
  const std::string name = "condition " + std::to_string(c) + ": ";
  // The formulas of a condition do not use x, so 0.0 fills that argument. A condition may join
  // several points, so a message about its residual names A.
  Condition condition{
      {}, -finite_at(nonlinear.residual.at(0.0, values), nonlinear.line, name + "the residual", A)};
  for (const Partial& partial : nonlinear.partials) {
    const double x = partial.s * H + A;
    // Partials of one unknown must stand together and share one point, because a new entry starts
    // only when j changes and its node comes from the first partial. Partials (j, k) of (1,0),
    // (1,1), (2,0) give two entries: unknown 1 with orders 0 and 1, and unknown 2 with order 0.
    if (condition.unknowns.empty() || condition.unknowns.back().j != partial.j) {
      condition.unknowns.push_back({partial.j, nearest_node(X, x), {}});
    }
    condition.unknowns.back().orders.push_back(
        {partial.k, finite_at(partial.derivative.at(0.0, values), nonlinear.line,
                              name + "the partial derivative by " +
                                  written_derivative(partial.j, partial.k),
                              x)});
  }
  // The last node is that of X, not of the grid the problem was read for, so a condition at B is
  // still coded as the last node on another mesh.
  write_condition(condition, c, static_cast<std::int32_t>(X.size() - 1), BCODE, BCOEF, BNODE,
                  BVAL);
}

}  // namespace

std::vector<double> equal_nodes(double A, double B, std::int32_t N) {
  // N must be positive. A = 1, B = 3, N = 4 give H = 0.5 and the nodes 1, 1.5, 2, 2.5, 3; in
  // general rounding may leave the last one slightly off B.
  const double H = (B - A) / N;
  std::vector<double> X(static_cast<std::size_t>(N) + 1);
  for (std::int32_t l = 0; l <= N; ++l) X[static_cast<std::size_t>(l)] = l * H + A;
  return X;
}

void write_guesses(const PosedProblem& problem, const std::vector<double>& X,
                   Table<double, 3>& YSOL) {
  for (const Guess& guess : problem.guesses) {
    // The position in the list is the order of the derivative, so YSOL must have room for as many
    // orders as the guess has formulas.
    for (std::size_t k = 0; k < guess.derivatives.size(); ++k) {
      const auto order = static_cast<std::int32_t>(k);
      for (std::size_t l = 0; l < X.size(); ++l) {
        const double value = guess.derivatives[k].at(X[l]);
        if (!std::isfinite(value)) {
          char abscissa[40];
          std::snprintf(abscissa, sizeof abscissa, "%.10g", X[l]);
          throw RunRejected(std::string(kProblemFileName) + ": the guess of " +
                            written_derivative(guess.j, order) + " is not finite at x = " +
                            abscissa);
        }
        YSOL(guess.j, order, static_cast<std::int32_t>(l)) = value;
      }
    }
  }
}

void write_linearisation(const PosedProblem& problem, double A, double H,
                         const std::vector<double>& X, const Table<double, 3>& YSOL,
                         KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
                         BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  // The problem must hold a nonlinear form, which is dereferenced here without a test.
  const NonlinearForm& form = *problem.nonlinear;
  for (std::size_t i = 1; i <= form.equations.size(); ++i) {
    write_linearised_equation(form, static_cast<std::int32_t>(i), X, YSOL, KEQ, PEQ, FEQ);
  }
  std::vector<double> values;
  for (const Partial& point : form.condition_variables) {
    // The abscissa, not s itself, picks the node, since X may have more nodes than the grid that s
    // counts on. Nearest rather than equal allows for rounding in s*H + A.
    values.push_back(YSOL(point.j, point.k, nearest_node(X, point.s * H + A)));
  }
  for (std::size_t c = 1; c <= form.conditions.size(); ++c) {
    write_linearised_condition(form, static_cast<std::int32_t>(c), A, H, X, values, BCODE, BCOEF,
                               BNODE, BVAL);
  }
}

void write_problem_equations(const PosedProblem& problem, const std::vector<double>& X,
                             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  for (std::size_t i = 0; i < problem.equations.size(); ++i) {
    write_equation(problem.equations[i], static_cast<std::int32_t>(i + 1), X, KEQ, PEQ, FEQ);
  }
}

void write_problem_tables(const PosedProblem& problem, double A, double B, std::int32_t N,
                          KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
                          BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  // N must be the one the problem was read with, since the conditions compare their node numbers
  // with it.
  write_problem_equations(problem, equal_nodes(A, B, N), KEQ, PEQ, FEQ);
  for (std::size_t c = 0; c < problem.conditions.size(); ++c) {
    write_condition(problem.conditions[c], static_cast<std::int32_t>(c + 1), N, BCODE, BCOEF,
                    BNODE, BVAL);
  }
}

}  // namespace qiro::problem_file
