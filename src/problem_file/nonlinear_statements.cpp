// The statements of a nonlinear problem file (guess, parameter, continue), the equations of its
// parameters, and its nonlinear form: every equation and condition with its exact partial
// derivatives.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "problem_file/algebra.hpp"
#include "problem_file/statement_reader.hpp"

namespace qiro::problem_file::reading {

// The equation of every parameter: its derivative is zero.
void ProblemReader::add_parameter_equations() {
  for (std::size_t p = 0; p < parameters_.size(); ++p) {
    const auto j = static_cast<std::int32_t>(sizes_.R - parameter_count_ + 1 + p);
    const GiNaC::symbol& derivative = scope_.derivative_symbol(j, 1);
    equation_lines_[static_cast<std::size_t>(j - 1)] = -1;
    add_equation(j, derivative, SymbolSet{derivative}, 0);
  }
}

// guess: 'guess' ('y' DIGITS | 'y' '[' expression ']' | NAME) '=' expression
// The first iterate of an unknown or a parameter, an expression in x.
void ProblemReader::guess_statement(TokenStream& in, int line) {
  const Token& target = in.take();
  std::int32_t j = target.kind == Kind::Name ? scope_.parameter(target.text) : 0;
  ExpressionParser parser = parser_for(in);
  if (j == 0) {
    in.rewind(in.mark() - 1);
    const ex unknown = parser.expression(Place::Equation);
    for (const auto& [key, symbol] : scope_.derivatives()) {
      if (unknown == symbol && key.second == 0) j = key.first;
    }
    if (j == 0) fail(target.at, "a guess is given for an unknown, y1 or y[i], or a parameter");
  }
  in.expect("=");
  const ex value = parser.expression(Place::Guess);
  in.expect_end();
  const auto [found, added] = guesses_.emplace(j, std::make_pair(value, line));
  if (!added) {
    fail_line(line, "the guess of y" + std::to_string(j) + " is given twice (first on line " +
                        std::to_string(found->second.second) + ")");
  }
}

// parameter: 'parameter' NAME
// An unknown constant: one more unknown of order 1 whose derivative is zero, numbered after
// the unknowns of the equations.
void ProblemReader::parameter_statement(TokenStream& in, int line) {
  const Token& name = in.take();
  scope_.check_new_name(name);
  in.expect_end();
  if (!sizes_.counts_given) {
    fail_line(line, "a parameter is one of the R unknowns: give R and the orders of the unknowns");
  }
  const auto j = static_cast<std::int32_t>(sizes_.R - parameter_count_ + 1 + parameters_.size());
  if (j < 1) fail_line(line, "more parameters than unknowns, R = " + std::to_string(sizes_.R));
  scope_.bind_parameter(name.text, j);
  parameters_.push_back(name.text);
}

// continue: 'continue' NAME 'from' expression 'to' expression 'in' expression 'steps'
void ProblemReader::continue_statement(TokenStream& in, int line) {
  if (continuation_) {
    fail_line(line, "a second continuation (the first on line " +
                        std::to_string(continuation_line_) + ")");
  }
  const Token& name = in.take();
  if (lets_.count(name.text) == 0) {
    fail(name.at, "a continuation takes a let given before it, not '" + name.text + "'");
  }
  ExpressionParser parser = parser_for(in);
  in.expect("from");
  const ex first = parser.expression(Place::Constant);
  in.expect("to");
  const ex last = parser.expression(Place::Constant);
  in.expect("in");
  const Position at = in.peek().at;
  const std::int32_t steps = parser.integer_value("the number of steps");
  if (steps < 1 || steps > 10000) fail(at, "the number of steps must be 1..10000");
  in.expect("steps");
  in.expect_end();
  writer_.constant_value(first, line, "the first value of the continuation");
  writer_.constant_value(last, line, "the last value of the continuation");
  continuation_ = Continuation{name.text, first, last, steps};
  continuation_line_ = line;
}

// The partial derivative of E by S, exact; fails on LINE, naming WHAT, where the algebra
// cannot form it.
ex ProblemReader::partial(const ex& e, const GiNaC::symbol& s, int line,
                          const std::string& what) const {
  try {
    return e.diff(s).expand();
  } catch (const std::exception& error) {
    fail_line(line, "cannot differentiate " + what + " by " + s.get_name() + ": " + error.what());
  }
}

NonlinearForm ProblemReader::nonlinear_form() const {
  NonlinearForm form;
  EvaluatorVariables equation_variables;
  for (const auto& [key, symbol] : scope_.derivatives()) {
    equation_variables.add(symbol);
    form.equation_variables.push_back(key);
  }
  const FormulaWriter equations(scope_.evaluator_values(), &equation_variables);
  for (std::int32_t i = 1; i <= sizes_.R; ++i) {
    const Residual& residual = equation_residuals_[static_cast<std::size_t>(i - 1)];
    const std::string what = "equation " + std::to_string(i);
    NonlinearEquation equation{equations.formula(residual.difference, residual.line, what + ": the residual"), {},
                               residual.line};
    const SymbolSet held = symbols_of(residual.difference);
    for (const auto& [key, symbol] : scope_.derivatives()) {
      if (held.count(symbol) == 0) continue;
      const ex derivative = partial(residual.difference, symbol, residual.line, what);
      if (derivative.is_zero()) continue;
      equation.partials.push_back(
          {key.first, key.second, 0,
           equations.formula(derivative, residual.line,
                             what + ": the partial derivative by y" +
                                 std::to_string(key.first) + primes(key.second))});
    }
    form.equations.push_back(std::move(equation));
  }
  EvaluatorVariables condition_variables;
  for (const auto& [key, point] : scope_.points()) {
    condition_variables.add(point.s);
    form.condition_variables.push_back({key.j, key.d, key.s, Formula("0", {})});
  }
  const FormulaWriter conditions(scope_.evaluator_values(), &condition_variables);
  for (std::int32_t c = 1; c <= sizes_.T; ++c) {
    form.conditions.push_back(nonlinear_condition(c, conditions));
  }
  return form;
}

// Condition c in the nonlinear form: its residual and partials, each unknown at one point.
NonlinearCondition ProblemReader::nonlinear_condition(std::int32_t c,
                                                      const FormulaWriter& writer) const {
  const Residual& residual = condition_residuals_[static_cast<std::size_t>(c - 1)];
  const int line = residual.line;
  const std::string what = "condition " + std::to_string(c);
  NonlinearCondition condition{writer.formula(residual.difference, line, what + ": the residual"), {}, line};
  Condition points;  // the unknowns and their points, for the checks of a linear condition
  const SymbolSet held = symbols_of(residual.difference);
  for (const auto& [key, point] : scope_.points()) {
    if (held.count(point.s) == 0) continue;
    const ex derivative = partial(residual.difference, point.s, line, what);
    if (derivative.is_zero()) continue;
    ConditionUnknown& unknown = unknown_of(points, key, line, what);
    unknown.orders.push_back({key.d, 0});
    if (unknown.orders.size() > 5) {
      fail_line(line, what + " takes more than five orders of y" + std::to_string(key.j));
    }
    condition.partials.push_back(
        {key.j, key.d, key.s,
         writer.formula(derivative, line, what + ": the partial derivative by " + point.written)});
  }
  if (points.unknowns.empty()) fail_line(line, what + " takes no value of an unknown");
  return condition;
}

// The guesses, each with its derivatives up to the order of its unknown.
std::vector<Guess> ProblemReader::guesses() const {
  std::vector<Guess> list;
  for (const auto& [j, given] : guesses_) {
    const auto& [value, line] = given;
    Guess guess{j, {}};
    ex derivative = value;
    const std::int32_t m = std::max(highest_order_[static_cast<std::size_t>(j - 1)], 0);
    for (std::int32_t k = 0; k <= m; ++k) {
      guess.derivatives.push_back(
          writer_.formula(derivative, line, "the guess of y" + std::to_string(j)));
      if (k < m) derivative = partial(derivative, scope_.x(), line, "the guess of y" + std::to_string(j));
    }
    list.push_back(std::move(guess));
  }
  return list;
}

}  // namespace qiro::problem_file::reading
