#include "problem_file/problem_reader.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/limits.hpp"
#include "problem/derived_orders.hpp"
#include "problem_file/algebra.hpp"
#include "problem_file/expression_parser.hpp"
#include "problem_file/formula_writer.hpp"
#include "problem_file/linear_form.hpp"
#include "problem_file/scope.hpp"

namespace qiro::problem_file {

namespace {

using GiNaC::ex;

// Where condition c takes order d of unknown j, for the checks after the last statement.
struct ConditionOrderUse {
  std::int32_t c;
  OrderUse use;
};

// The opening that an equation and a condition share: "NUMBER: LHS = RHS", read to the end.
struct Sides {
  std::int32_t number;
  ex difference;  // LHS - RHS, expanded
};

// An equation or a condition as it was read: LHS - RHS expanded, where its statement starts.
struct Residual {
  ex difference;
  int line;
};

// The statements of a problem file, read one by one into the problem they pose.
class ProblemReader {
 public:
  explicit ProblemReader(const RunSizes& sizes);
  PosedProblem read(std::string_view text);
  std::vector<std::int32_t> derive_orders(std::string_view text);

 private:
  void read_statements(std::string_view text);
  void statement(TokenStream& in, bool in_for);
  void let_statement(TokenStream& in);
  void for_statement(TokenStream& in);
  void equation_statement(TokenStream& in, int line);
  void condition_statement(TokenStream& in, int line);
  void guess_statement(TokenStream& in, int line);
  void parameter_statement(TokenStream& in, int line);
  void continue_statement(TokenStream& in, int line);
  void add_equation(std::int32_t i, const ex& difference, const SymbolSet& unknowns, int line);
  void add_parameter_equations();
  NonlinearForm nonlinear_form() const;
  NonlinearCondition nonlinear_condition(std::int32_t c, const FormulaWriter& writer) const;
  ex partial(const ex& e, const GiNaC::symbol& s, int line, const std::string& what) const;
  std::vector<Guess> guesses() const;
  Sides sides(ExpressionParser& parser, TokenStream& in, const char* what, std::int32_t count,
              Place place, std::vector<int>& lines, int line);
  std::int32_t statement_number(ExpressionParser& parser, TokenStream& in, const char* what,
                                std::int32_t count);
  ConditionUnknown& unknown_of(Condition& condition, const PointKey& key, int line,
                               const std::string& what) const;
  void check_complete() const;
  void check_derived_orders() const;
  void check_orders() const;
  ExpressionParser parser_for(TokenStream& in) {
    return ExpressionParser(in, scope_, writer_, sizes_, H_);
  }

  const RunSizes& sizes_;
  const double H_;
  Scope scope_;
  const FormulaWriter writer_;

  std::vector<std::optional<Equation>> equations_;    // equation i at [i - 1]
  std::vector<std::optional<Condition>> conditions_;  // condition c at [c - 1]
  std::vector<int> equation_lines_;                   // where each is given, 0: not yet
  std::vector<int> condition_lines_;
  std::vector<std::int32_t> highest_order_;  // of each unknown in the equations, -1: none
  std::vector<ConditionOrderUse> condition_orders_;
  int for_depth_ = 0;  // the fors around the statement being read

  // Every equation and condition as read, for a problem that is not linear.
  std::vector<Residual> equation_residuals_;
  std::vector<Residual> condition_residuals_;
  bool linear_ = true;
  std::vector<std::string> parameters_;        // in the order given: unknowns R-P+1..R
  std::int32_t parameter_count_ = 0;           // P, the parameter statements of the file
  std::map<std::int32_t, std::pair<ex, int>> guesses_;  // of unknown j, and its line
  std::set<std::string> lets_;
  std::optional<Continuation> continuation_;
  int continuation_line_ = 0;
};

ProblemReader::ProblemReader(const RunSizes& sizes)
    : sizes_(sizes),
      H_((sizes.B - sizes.A) / sizes.N),
      scope_(sizes, H_),
      writer_(scope_.evaluator_values()) {
  const std::size_t T = static_cast<std::size_t>(std::max(sizes.T, 0));
  equations_.resize(static_cast<std::size_t>(sizes.R));
  conditions_.resize(T);
  equation_lines_.assign(static_cast<std::size_t>(sizes.R), 0);
  condition_lines_.assign(T, 0);
  equation_residuals_.resize(static_cast<std::size_t>(sizes.R));
  condition_residuals_.resize(T);
  highest_order_.assign(static_cast<std::size_t>(sizes.R), -1);
}

void ProblemReader::read_statements(std::string_view text) {
  const std::vector<Statement> statements = split_statements(text);
  // The parameters are the last unknowns: their number is known before the first is read.
  for (const Statement& statement : statements) {
    const std::vector<Token> tokens = tokens_of(statement);
    if (tokens.front().kind == Kind::Name && tokens.front().text == "parameter") ++parameter_count_;
  }
  for (const Statement& statement : statements) {
    TokenStream in(statement, tokens_of(statement));
    this->statement(in, false);
  }
}

PosedProblem ProblemReader::read(std::string_view text) {
  read_statements(text);
  add_parameter_equations();
  check_complete();
  PosedProblem problem;
  problem.MORD = highest_order_;
  for (std::int32_t& m : problem.MORD) m = std::max(m, 0);
  if (linear_ && !continuation_) {
    for (std::optional<Equation>& equation : equations_)
      problem.equations.push_back(std::move(*equation));
    for (std::optional<Condition>& condition : conditions_)
      problem.conditions.push_back(std::move(*condition));
  } else {
    problem.nonlinear = nonlinear_form();
  }
  problem.guesses = guesses();
  problem.continuation = continuation_;
  return problem;
}

// The equations 1..R read, R the last one given, with every one below it; the highest order
// of each of their unknowns.
std::vector<std::int32_t> ProblemReader::derive_orders(std::string_view text) {
  read_statements(text);
  const auto last = std::find_if(equation_lines_.rbegin(), equation_lines_.rend(),
                                 [](int line) { return line != 0; });
  if (last == equation_lines_.rend()) fail_file("the problem has no equation");
  const auto R = static_cast<std::size_t>(equation_lines_.rend() - last);
  for (std::size_t i = 0; i < R; ++i) {
    if (equation_lines_[i] == 0) fail_file("equation " + std::to_string(i + 1) + " is missing");
  }
  std::vector<std::int32_t> MORD;
  for (std::size_t j = 0; j < R; ++j) MORD.push_back(std::max(highest_order_[j], 0));
  return MORD;
}

// statement: let | for | equation | condition | guess | parameter | continue
void ProblemReader::statement(TokenStream& in, bool in_for) {
  const Token& first = in.peek();
  const int line = first.at.line;
  const bool word = first.kind == Kind::Name;
  if (word && first.text == "let") {
    if (in_for) fail(first.at, "a let cannot be repeated by a for");
    in.skip();
    let_statement(in);
  } else if (word && first.text == "for") {
    if (++for_depth_ > kMaxNesting) {
      fail(first.at, "the statement holds more than " + std::to_string(kMaxNesting) + " fors");
    }
    in.skip();
    for_statement(in);
    --for_depth_;
  } else if (word && first.text == "equation") {
    in.skip();
    equation_statement(in, line);
  } else if (word && first.text == "condition") {
    in.skip();
    condition_statement(in, line);
  } else if (word && first.text == "guess") {
    in.skip();
    guess_statement(in, line);
  } else if (word && (first.text == "parameter" || first.text == "continue")) {
    if (in_for) fail(first.at, "a " + first.text + " cannot be repeated by a for");
    in.skip();
    if (first.text == "parameter") {
      parameter_statement(in, line);
    } else {
      continue_statement(in, line);
    }
  } else {
    fail(first.at, "expected 'let', 'for', 'equation' or 'condition'");
  }
}

// let: 'let' NAME '=' expression
void ProblemReader::let_statement(TokenStream& in) {
  const Token& name = in.take();
  scope_.check_new_name(name);
  in.expect("=");
  ex value = parser_for(in).expression(Place::Constant);
  in.expect_end();
  lets_.insert(name.text);
  if (sizes_.let_value && sizes_.let_value->first == name.text) value = sizes_.let_value->second;
  // An exact number stays exact (it may be an index); any other value is evaluated now and
  // stands in the algebra as a name of its own.
  if (GiNaC::is_a<GiNaC::numeric>(value) && GiNaC::ex_to<GiNaC::numeric>(value).is_rational()) {
    scope_.bind(name.text, value);
    return;
  }
  const double number =
      writer_.constant_value(value, name.at.line, "the value of '" + name.text + "'");
  scope_.bind_evaluated(name.text, number);
}

// for: 'for' NAME '=' expression '..' expression ':' statement
void ProblemReader::for_statement(TokenStream& in) {
  const Token& name = in.take();
  scope_.check_new_name(name);
  in.expect("=");
  ExpressionParser bounds = parser_for(in);
  const std::int32_t first = bounds.integer_value("the first value of a for");
  in.expect("..");
  const std::int32_t last = bounds.integer_value("the last value of a for");
  in.expect(":");
  const std::size_t body = in.mark();
  for (std::int32_t value = first; value <= last; ++value) {
    scope_.bind_index(name, value);
    in.rewind(body);
    statement(in, true);
  }
  scope_.unbind(name.text);
  in.finish();
}

// The number of an equation or a condition (WHAT), 1..COUNT, and the colon after it.
std::int32_t ProblemReader::statement_number(ExpressionParser& parser, TokenStream& in,
                                             const char* what, std::int32_t count) {
  const Position at = in.peek().at;
  const std::int32_t number = parser.integer_value(std::string("the number of a ") + what);
  if (number < 1 || number > count) {
    fail(at, std::string(what) + " " + std::to_string(number) + " is not one of 1.." +
                 (std::string(what) == "equation" ? "R, R = " : "T, T = ") + std::to_string(count));
  }
  in.expect(":");
  return number;
}

// NUMBER ':' expression '=' expression, the end of the statement, and the statement WHAT
// (1..COUNT) given on LINE for the first time (LINES: where each of its kind is given).
Sides ProblemReader::sides(ExpressionParser& parser, TokenStream& in, const char* what,
                           std::int32_t count, Place place, std::vector<int>& lines, int line) {
  const std::int32_t number = statement_number(parser, in, what, count);
  const ex left = parser.expression(place);
  const Position equals = in.peek().at;
  in.expect("=");
  const ex right = parser.expression(place);
  in.expect_end();
  int& given = lines[static_cast<std::size_t>(number - 1)];
  if (given != 0) {
    fail_line(line, std::string(what) + " " + std::to_string(number) +
                        " is given twice (first on line " + std::to_string(given) + ")");
  }
  given = line;
  const ex difference = compute(equals, [&] { return left - right; });
  check_expanded_size(difference, equals);
  return {number, compute(equals, [&] { return difference.expand(); })};
}

// equation: 'equation' NUMBER ':' expression '=' expression
void ProblemReader::equation_statement(TokenStream& in, int line) {
  ExpressionParser parser = parser_for(in);
  const Sides s = sides(parser, in, "equation", sizes_.R, Place::Equation, equation_lines_, line);
  const std::int32_t i = s.number;
  if (i > sizes_.R - parameter_count_) {
    fail_line(line, "equation " + std::to_string(i) + " is the equation of a parameter: the "
                    "equations of the file are 1.." + std::to_string(sizes_.R - parameter_count_));
  }
  add_equation(i, s.difference, parser.unknowns(), line);
}

// Equation i, LHS - RHS = DIFFERENCE in the unknowns UNKNOWNS, given on LINE: its linear form
// while the problem is linear, and its residual.
void ProblemReader::add_equation(std::int32_t i, const ex& difference, const SymbolSet& unknowns,
                                 int line) {
  equation_residuals_[static_cast<std::size_t>(i - 1)] = {difference, line};
  std::optional<LinearForm> form;
  if (linear_) form = linear_form_if_linear(difference, unknowns);
  if (!form) linear_ = false;
  std::optional<Equation> equation;
  const std::string what = "equation " + std::to_string(i);
  if (form) {
    equation = Equation{{}, writer_.formula(-form->rest, line, what + ": the right-hand side"), line};
  }
  for (const auto& [key, symbol] : scope_.derivatives()) {
    const auto [j, k] = key;
    if (form) {
      const auto found = form->coefficients.find(symbol);
      if (found == form->coefficients.end() || found->second.is_zero()) continue;
      std::string y = "y";
      y += std::to_string(j) + primes(k);
      equation->terms.push_back(
          {j, k, writer_.formula(found->second, line, what + ": the coefficient of " + y)});
    } else if (!difference.has(symbol)) {
      continue;
    }
    std::int32_t& highest = highest_order_[static_cast<std::size_t>(j - 1)];
    highest = std::max(highest, k);
  }
  equations_[static_cast<std::size_t>(i - 1)] = std::move(equation);
}

// The equation of every parameter: its derivative is zero.
void ProblemReader::add_parameter_equations() {
  for (std::size_t p = 0; p < parameters_.size(); ++p) {
    const auto j = static_cast<std::int32_t>(sizes_.R - parameter_count_ + 1 + p);
    const GiNaC::symbol& derivative = scope_.derivative_symbol(j, 1);
    equation_lines_[static_cast<std::size_t>(j - 1)] = -1;
    add_equation(j, derivative, SymbolSet{derivative}, 0);
  }
}

// The entry of the unknown of KEY in CONDITION (WHAT, on LINE), added where it is new; fails
// where the condition takes that unknown at a second point.
ConditionUnknown& ProblemReader::unknown_of(Condition& condition, const PointKey& key, int line,
                                            const std::string& what) const {
  if (condition.unknowns.empty() || condition.unknowns.back().j != key.j) {
    condition.unknowns.push_back({key.j, key.s, {}});
  }
  ConditionUnknown& unknown = condition.unknowns.back();
  if (unknown.s != key.s) {
    const PointKey other{key.j, unknown.orders.front().d, unknown.s};
    fail_line(line, what + " takes y" + std::to_string(key.j) + " at two points, " +
                        scope_.points().at(other).point + " and " +
                        scope_.points().at(key).point +
                        ": a condition takes each unknown at one point");
  }
  return unknown;
}

// condition: 'condition' NUMBER ':' expression '=' expression
void ProblemReader::condition_statement(TokenStream& in, int line) {
  ExpressionParser parser = parser_for(in);
  const Sides s = sides(parser, in, "condition", sizes_.T, Place::Condition, condition_lines_, line);
  const std::int32_t c = s.number;
  for (const OrderUse& use : parser.order_uses()) condition_orders_.push_back({c, use});
  const std::string what = "condition " + std::to_string(c);
  condition_residuals_[static_cast<std::size_t>(c - 1)] = {s.difference, line};
  std::optional<LinearForm> linear;
  if (linear_) linear = linear_form_if_linear(s.difference, parser.unknowns());
  if (!linear) {
    linear_ = false;
    return;
  }
  const LinearForm& form = *linear;
  Condition condition{{}, writer_.constant_value(-form.rest, line, "the value of " + what)};
  for (const auto& [key, point] : scope_.points()) {
    const auto found = form.coefficients.find(point.s);
    if (found == form.coefficients.end() || found->second.is_zero()) continue;
    const double weight = writer_.constant_value(found->second, line,
                                                 "the weight of " + point.written + " in " + what);
    ConditionUnknown& unknown = unknown_of(condition, key, line, what);
    unknown.orders.push_back({key.d, weight});
    if (unknown.orders.size() > 5) {
      fail_line(line, what + " takes more than five orders of y" + std::to_string(key.j));
    }
  }
  if (condition.unknowns.empty()) fail_line(line, what + " takes no value of an unknown");
  conditions_[static_cast<std::size_t>(c - 1)] = std::move(condition);
}

// Every equation and condition given, the highest orders in agreement with the input file,
// every condition's orders below them. The orders are checked before the conditions are
// counted: a condition is missing because an order is wrong more often than the other way.
void ProblemReader::check_complete() const {
  for (std::int32_t i = 1; i <= sizes_.R; ++i) {
    if (equation_lines_[static_cast<std::size_t>(i - 1)] == 0) {
      fail_file("equation " + std::to_string(i) + " is missing");
    }
  }
  check_derived_orders();
  for (std::int32_t c = 1; c <= sizes_.T; ++c) {
    if (condition_lines_[static_cast<std::size_t>(c - 1)] == 0) {
      fail_file("condition " + std::to_string(c) + " is missing");
    }
  }
  check_orders();
}

// The highest orders in the equations against T and MM of the input file; a disagreement
// carries the orders, for the solver to name the unknown whose order differs.
void ProblemReader::check_derived_orders() const {
  std::int32_t sum = 0;
  std::int32_t highest = 0;
  for (const std::int32_t m : highest_order_) {
    sum += std::max(m, 0);
    highest = std::max(highest, m);
  }
  const std::string place = std::string(kProblemFileName) + ": ";
  if (sum != sizes_.T) {
    throw OrdersDisagree(place, highest_order_,
                         "the highest orders of the unknowns in the equations add up to " +
                             std::to_string(sum) + ", the input file has T = " +
                             std::to_string(sizes_.T));
  }
  if (std::max(highest, 1) != sizes_.MM) {
    throw OrdersDisagree(place, highest_order_,
                         "the highest order in the equations is " + std::to_string(highest) +
                             ", the input file's orders go up to " + std::to_string(sizes_.MM));
  }
}

void ProblemReader::check_orders() const {
  for (const auto& [c, use] : condition_orders_) {
    const std::int32_t m = std::max(highest_order_[static_cast<std::size_t>(use.j - 1)], 0);
    if (use.d >= m) {
      std::string y = "y";
      y += std::to_string(use.j);
      fail(use.at, "condition " + std::to_string(c) + " takes " + y + primes(use.d) + ", but " +
                       y + " has the order " + std::to_string(m) +
                       " in the equations: a condition takes its orders 0.." +
                       std::to_string(m - 1));
    }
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
    for (const auto& [key, symbol] : scope_.derivatives()) {
      if (!residual.difference.has(symbol)) continue;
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
  for (const auto& [key, point] : scope_.points()) {
    if (!residual.difference.has(point.s)) continue;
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

}  // namespace

PosedProblem read_problem(std::string_view text, const RunSizes& sizes) {
  return ProblemReader(sizes).read(text);
}

std::vector<std::int32_t> derive_orders(std::string_view text, const RunSizes& sizes) {
  // Every equation, unknown, order and condition the tables can hold may be read; the reading
  // that follows with the orders found checks the problem as a whole.
  RunSizes open = sizes;
  open.R = kMaxUnknowns;
  open.MM = kMaxUnknowns;
  open.T = kMaxConditions;
  open.MAUX.resize(static_cast<std::size_t>(kMaxUnknowns), 0);
  open.counts_given = false;
  return ProblemReader(open).derive_orders(text);
}

}  // namespace qiro::problem_file
