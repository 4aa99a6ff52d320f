/*
 * Reads a problem text into a PosedProblem by running its statements in the order of the text.
 * Each equation or condition is stored under its number, as a residual and, while the problem is
 * still linear, also as terms. The first one without a linear form clears linear_ for good, and
 * read then builds the nonlinear form from the residuals instead. What depends on the whole text,
 * such as missing statements and the orders that conditions may take, is checked after the last
 * statement. derive_orders runs the same statements but returns only the highest orders.
 */
#include "problem_file/problem_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/limits.hpp"
#include "problem/derived_orders.hpp"
#include "problem_file/algebra.hpp"
#include "problem_file/statement_reader.hpp"

namespace qiro::problem_file {

namespace reading {

// scope_ takes H_ and writer_ takes values from scope_, so the class must declare these members in
// this order: C++ initialises members in the order of their declaration.
ProblemReader::ProblemReader(const RunSizes& sizes)
    : sizes_(sizes),
      H_((sizes.B - sizes.A) / sizes.N),
      scope_(sizes, H_),
      writer_(scope_.evaluator_values()) {
  // A negative T would become a huge size once cast, so it counts as no conditions.
  const std::size_t T = static_cast<std::size_t>(std::max(sizes.T, 0));
  equations_.resize(static_cast<std::size_t>(sizes.R));
  conditions_.resize(T);
  equation_lines_.assign(static_cast<std::size_t>(sizes.R), 0);
  condition_lines_.assign(T, 0);
  equation_residuals_.resize(static_cast<std::size_t>(sizes.R));
  condition_residuals_.resize(T);
  // -1 stands for an unknown found in no equation so far; it is raised to 0 where the orders are
  // handed out.
  highest_order_.assign(static_cast<std::size_t>(sizes.R), -1);
}

void ProblemReader::read_statements(std::string_view text) {
  const std::vector<Statement> statements = split_statements(text);
  // The parameters are the last unknowns: their number is known before the first is read.
  for (const Statement& statement : statements) {
    const std::vector<Token> tokens = tokens_of(statement);
    // With R = 5 and two parameters, the parameters are y4 and y5 and the file's own equations are
    // 1..3.
    if (tokens.front().kind == Kind::Name && tokens.front().text == "parameter") ++parameter_count_;
  }
  for (const Statement& statement : statements) {
    TokenStream in(statement, tokens_of(statement));
    this->statement(in, false);
  }
}

// The parameters' equations must be added before check_complete, which wants all R equations and
// adds up the orders, where each parameter counts 1.
PosedProblem ProblemReader::read(std::string_view text) {
  read_statements(text);
  add_parameter_equations();
  check_complete();
  PosedProblem problem;
  problem.MORD = highest_order_;
  for (std::int32_t& m : problem.MORD) m = std::max(m, 0);
  // A continuation takes the nonlinear form even where every statement is linear, since only a
  // NonlinearDefinition has steps. In the linear branch each optional is filled: check_complete
  // found every number given, and linear_ still set means that each had a linear form.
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
  // The distance from the found entry to rend() is its number counted from 1. With equations 1 and
  // 3 given, R is 3 and the loop below reports equation 2 as missing.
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
    // The depth rises only while a for is inside another, as it is lowered again after each one;
    // the limit bounds the recursion between statement and for_statement.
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
    // read_statements counts parameters by the first word of each statement, so one inside a for
    // would be left out of the count that numbers them.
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
  // The let's own expression is still parsed when a continuation step replaces its value, so a
  // mistake in it is reported all the same.
  if (sizes_.let_value && sizes_.let_value->first == name.text) value = sizes_.let_value->second;
  // An exact number stays exact (it may be an index); any other value is evaluated now and
  // stands in the algebra as a name of its own.
  if (GiNaC::is_exactly_a<GiNaC::numeric>(value) &&
      GiNaC::ex_to<GiNaC::numeric>(value).is_rational()) {
    scope_.bind(name.text, value);
    return;
  }
  // A value such as sqrt(2) comes here and goes on as a double, while 2/3 was bound exactly above.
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
  // Each pass parses the same tokens again from this mark, with the index at its next value: "for
  // i = 2..4: equation i: ..." gives equations 2, 3 and 4. A body whose number does not change
  // with the index fails on the second pass as given twice. Where FIRST is above LAST the body is
  // not read at all.
  const std::size_t body = in.mark();
  for (std::int32_t value = first; value <= last; ++value) {
    scope_.bind_index(name, value);
    in.rewind(body);
    statement(in, true);
  }
  // The name is free again after the loop, so a later for can use it.
  scope_.unbind(name.text);
  in.finish();
}

// The number of an equation or a condition (WHAT), 1..COUNT, and the colon after it.
std::int32_t ProblemReader::statement_number(ExpressionParser& parser, TokenStream& in,
                                             const char* what, std::int32_t count) {
  // The position is taken before the number is parsed, so that the message points at its start.
  const Position at = in.peek().at;
  const std::int32_t number = parser.integer_value(std::string("the number of a ") + what);
  // Callers index their tables with the number minus 1, which this range check keeps inside them.
  // With COUNT = 0 every number is refused.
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
  // A reference into LINES, so setting it below marks the statement as given, for the test of a
  // repeat here and for check_complete later.
  int& given = lines[static_cast<std::size_t>(number - 1)];
  if (given != 0) {
    fail_line(line, std::string(what) + " " + std::to_string(number) +
                        " is given twice (first on line " + std::to_string(given) + ")");
  }
  given = line;
  const ex difference = compute(equals, [&] { return left - right; });
  // The size is checked before expand(), which multiplies products out: three factors of ten terms
  // each can become 1000 terms.
  check_expanded_size(difference, equals);
  return {number, compute(equals, [&] { return difference.expand(); })};
}

// equation: 'equation' NUMBER ':' expression '=' expression
void ProblemReader::equation_statement(TokenStream& in, int line) {
  ExpressionParser parser = parser_for(in);
  const Sides s = sides(parser, in, "equation", sizes_.R, Place::Equation, equation_lines_, line);
  const std::int32_t i = s.number;
  // The last numbers belong to the equations that add_parameter_equations writes after the last
  // statement.
  if (i > sizes_.R - parameter_count_) {
    fail_line(line, "equation " + std::to_string(i) + " is the equation of a parameter: the "
                    "equations of the file are 1.." + std::to_string(sizes_.R - parameter_count_));
  }
  // parser.unknowns() is asked for only now, after sides has run both expressions through this
  // parser.
  add_equation(i, s.difference, parser.unknowns(), line);
}

// Equation i, LHS - RHS = DIFFERENCE in the unknowns UNKNOWNS, given on LINE: its linear form
// while the problem is linear, and its residual.
void ProblemReader::add_equation(std::int32_t i, const ex& difference, const SymbolSet& unknowns,
                                 int line) {
  // The residual is kept for linear equations too, as a later statement or a continuation may
  // still call for the nonlinear form of the whole problem.
  equation_residuals_[static_cast<std::size_t>(i - 1)] = {difference, line};
  std::optional<LinearForm> form;
  if (linear_) form = linear_form_if_linear(difference, unknowns);
  if (!form) linear_ = false;
  std::optional<Equation> equation;
  const std::string what = "equation " + std::to_string(i);
  if (form) {
    // The rest stands on the left of "= 0", so its sign turns: y1'' + 2*y1 = x + 3 leaves the rest
    // -x - 3 and the right-hand side x + 3.
    equation = Equation{{}, writer_.formula(-form->rest, line, what + ": the right-hand side"), line};
  }
  // The unknowns of a nonlinear equation, those it holds.
  const SymbolSet held = form ? SymbolSet{} : symbols_of(difference);
  // The scope's symbols come from the whole text read so far, not from this equation alone, so
  // those without a term here are skipped and do not raise an order.
  for (const auto& [key, symbol] : scope_.derivatives()) {
    const auto [j, k] = key;
    if (form) {
      const auto found = form->coefficients.find(symbol);
      if (found == form->coefficients.end() || found->second.is_zero()) continue;
      std::string y = "y";
      y += std::to_string(j) + primes(k);
      equation->terms.push_back(
          {j, k, writer_.formula(found->second, line, what + ": the coefficient of " + y)});
    } else if (held.count(symbol) == 0) {
      continue;
    }
    std::int32_t& highest = highest_order_[static_cast<std::size_t>(j - 1)];
    highest = std::max(highest, k);
  }
  // Empty for a nonlinear equation; read does not open it, because linear_ is then false.
  equations_[static_cast<std::size_t>(i - 1)] = std::move(equation);
}

// The entry of the unknown of KEY in CONDITION (WHAT, on LINE), added where it is new; fails
// where the condition takes that unknown at a second point.
ConditionUnknown& ProblemReader::unknown_of(Condition& condition, const PointKey& key, int line,
                                            const std::string& what) const {
  // Only the last entry is compared, so callers must come with the keys of one unknown together,
  // as the walk through the scope's points gives them. The reference returned holds until the next
  // entry is added.
  if (condition.unknowns.empty() || condition.unknowns.back().j != key.j) {
    condition.unknowns.push_back({key.j, key.s, {}});
  }
  ConditionUnknown& unknown = condition.unknowns.back();
  if (unknown.s != key.s) {
    // The message looks up the earlier point by the first order stored in the entry, so callers
    // must add an order after each call before they make the next.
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
  // The uses are stored for check_orders, since an equation further down can still raise the order
  // of an unknown. This comes before the linear test, so nonlinear conditions are checked as well.
  for (const OrderUse& use : parser.order_uses()) condition_orders_.push_back({c, use});
  const std::string what = "condition " + std::to_string(c);
  condition_residuals_[static_cast<std::size_t>(c - 1)] = {s.difference, line};
  std::optional<LinearForm> linear;
  if (linear_) linear = linear_form_if_linear(s.difference, parser.unknowns());
  // The rules below on points and orders are applied to a nonlinear condition later, in
  // nonlinear_condition.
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
    // condition_code takes at most five orders of one unknown.
    if (unknown.orders.size() > 5) {
      fail_line(line, what + " takes more than five orders of y" + std::to_string(key.j));
    }
  }
  // Reached by a condition such as 1 = 1, or by one whose unknowns cancel.
  if (condition.unknowns.empty()) fail_line(line, what + " takes no value of an unknown");
  conditions_[static_cast<std::size_t>(c - 1)] = std::move(condition);
}

}  // namespace reading

// Each call has a reader of its own, so no names, orders or linear_ flag pass from one
// continuation step to the next.
PosedProblem read_problem(std::string_view text, const RunSizes& sizes) {
  return reading::ProblemReader(sizes).read(text);
}

std::vector<std::int32_t> derive_orders(std::string_view text, const RunSizes& sizes) {
  // Every equation, unknown, order and condition the tables can hold may be read; the reading
  // that follows with the orders found checks the problem as a whole.
  RunSizes open = sizes;
  open.R = kMaxUnknowns;
  open.MM = kMaxUnknowns;
  open.T = kMaxConditions;
  // One entry for each unknown that may now occur; the entries added are zero.
  open.MAUX.resize(static_cast<std::size_t>(kMaxUnknowns), 0);
  open.counts_given = false;
  return reading::ProblemReader(open).derive_orders(text);
}

}  // namespace qiro::problem_file
