#include "problem_file/problem_reader.hpp"

#include <algorithm>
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
  highest_order_.assign(static_cast<std::size_t>(sizes.R), -1);
}

void ProblemReader::read_statements(std::string_view text) {
  for (const Statement& statement : split_statements(text)) {
    TokenStream in(statement, tokens_of(statement));
    this->statement(in, false);
  }
}

PosedProblem ProblemReader::read(std::string_view text) {
  read_statements(text);
  check_complete();
  PosedProblem problem;
  for (std::optional<Equation>& equation : equations_)
    problem.equations.push_back(std::move(*equation));
  for (std::optional<Condition>& condition : conditions_)
    problem.conditions.push_back(std::move(*condition));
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

// statement: let | for | equation | condition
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
  } else {
    fail(first.at, "expected 'let', 'for', 'equation' or 'condition'");
  }
}

// let: 'let' NAME '=' expression
void ProblemReader::let_statement(TokenStream& in) {
  const Token& name = in.take();
  scope_.check_new_name(name);
  in.expect("=");
  const ex value = parser_for(in).expression(Place::Constant);
  in.expect_end();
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
  const LinearForm form =
      linear_form(s.difference, parser.unknowns(), "equation " + std::to_string(i), line);
  const std::string what = "equation " + std::to_string(i);
  Equation equation{{}, writer_.formula(-form.rest, line, what + ": the right-hand side"), line};
  for (const auto& [key, symbol] : scope_.derivatives()) {
    const auto found = form.coefficients.find(symbol);
    if (found == form.coefficients.end() || found->second.is_zero()) continue;
    const auto [j, k] = key;
    std::string y = "y";
    y += std::to_string(j) + primes(k);
    equation.terms.push_back(
        {j, k, writer_.formula(found->second, line, what + ": the coefficient of " + y)});
    std::int32_t& highest = highest_order_[static_cast<std::size_t>(j - 1)];
    highest = std::max(highest, k);
  }
  equations_[static_cast<std::size_t>(i - 1)] = std::move(equation);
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
  const LinearForm form = linear_form(s.difference, parser.unknowns(), what, line);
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
