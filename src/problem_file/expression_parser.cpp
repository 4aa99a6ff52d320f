#include "problem_file/expression_parser.hpp"

#include <cmath>
#include <cstdio>

#include "problem_file/algebra.hpp"
#include "problem_file/function_table.hpp"

namespace qiro::problem_file {

using GiNaC::ex;
using GiNaC::numeric;

namespace {

// True for y followed by digits only: y1, y12.
bool is_numbered_unknown(const std::string& word) {
  return word.size() > 1 && word[0] == 'y' &&
         word.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

// expression: term (('+' | '-') term)*
ex ExpressionParser::expression(Place place) {
  ex value = term(place);
  while (in_.is("+") || in_.is("-")) {
    const Token& op = in_.take();
    const ex right = term(place);
    value = compute(op.at, [&] { return op.text == "+" ? value + right : value - right; });
  }
  return value;
}

// term: unary (('*' | '/') unary)*
ex ExpressionParser::term(Place place) {
  ex value = unary(place);
  while (in_.is("*") || in_.is("/")) {
    const Token& op = in_.take();
    const ex right = unary(place);
    // The algebra's own refusal of a division by zero leaves what it had begun allocated.
    if (op.text == "/" && right.is_zero()) fail(op.at, "division by zero");
    value = compute(op.at, [&] { return op.text == "*" ? value * right : value / right; });
    check_number_size(value, op.at);
  }
  return value;
}

// Every nesting of the grammar passes through unary: one level more, at most kMaxNesting.
void ExpressionParser::enter(Position at) {
  if (++depth_ > kMaxNesting) {
    --depth_;
    fail(at, "the expression is nested more than " + std::to_string(kMaxNesting) + " levels deep");
  }
}

// unary: '-' unary | '+' unary | power
ex ExpressionParser::unary(Place place) {
  const Level level(*this, in_.peek().at);
  if (in_.is("-")) {
    const Token& op = in_.take();
    const ex operand = unary(place);
    return compute(op.at, [&] { return -operand; });
  }
  if (in_.is("+")) {
    in_.skip();
    return unary(place);
  }
  return power(place);
}

// power: primary ('^' unary)?
ex ExpressionParser::power(Place place) {
  const ex base = primary(place);
  if (!in_.is("^")) return base;
  const Token& op = in_.take();
  const ex exponent = unary(place);
  // 0^0 and 0 to a negative power, refused before the algebra refuses them (which leaves what
  // it had begun allocated).
  if (base.is_zero() && GiNaC::is_exactly_a<numeric>(exponent) &&
      !GiNaC::ex_to<numeric>(exponent).is_positive()) {
    fail(op.at, exponent.is_zero() ? "0^0 is not defined" : "division by zero");
  }
  check_power_size(base, exponent, op.at);
  return compute(op.at, [&] { return GiNaC::pow(base, exponent); });
}

// primary: number | name | '(' expression ')'
ex ExpressionParser::primary(Place place) {
  const Token& token = in_.peek();
  if (token.kind == Kind::Number) {
    in_.skip();
    return exact_number(token.text, token.at);
  }
  if (token.kind == Kind::Name) return name(place);
  if (in_.is("(")) {
    in_.skip();
    const ex value = expression(place);
    in_.expect(")");
    return value;
  }
  fail(token.at, token.kind == Kind::End ? "expected a value at the end of the statement"
                                         : "expected a value before '" + token.text + "'");
}

// index: '[' expression ']', an integer 1..COUNT
std::int32_t ExpressionParser::index(const char* what, std::int32_t count) {
  in_.expect("[");
  const Position at = in_.peek().at;
  const std::int32_t value = integer_value(std::string("the index of ") + what);
  in_.expect("]");
  if (value < 1 || value > count) {
    fail(at, std::string(what) + "[" + std::to_string(value) + "] is not one of " + what + "[1].." +
                 what + "[R], R = " + std::to_string(sizes_.R));
  }
  return value;
}

// name: 'y' DIGITS unknown | 'y' index unknown | 'aux' index | sum | 'x' | call
//     | a name of the run, a let or an index
ex ExpressionParser::name(Place place) {
  const Token& token = in_.take();
  const std::string& word = token.text;
  if (is_numbered_unknown(word)) {
    const std::string digits = word.substr(1);
    const long j = digits.size() > 6 ? 1000000 : std::stol(digits);
    if (j < 1 || j > sizes_.R) {
      fail(token.at, word + " is not an unknown: y1..y" + std::to_string(sizes_.R));
    }
    return unknown(place, static_cast<std::int32_t>(j), token.at);
  }
  if (word == "y") {
    if (!in_.is("[")) fail(token.at, "an unknown is written y1 or y[i]");
    return unknown(place, index("y", sizes_.R), token.at);
  }
  if (word == "aux") {
    const std::int32_t j = index("aux", sizes_.R);
    return numeric(sizes_.MAUX[static_cast<std::size_t>(j - 1)]);
  }
  if (word == "sum" && in_.is("(")) return sum(place);
  if (word == "x") {
    if (place != Place::Equation && place != Place::Guess) {
      fail(token.at, "'x' stands only in equations");
    }
    return scope_.x();
  }
  if (in_.is("(")) return call(place, token);
  if (const std::int32_t j = scope_.parameter(word)) return parameter(place, j, token);
  if (const ex* value = scope_.find(word)) return *value;
  if (find_language_function(word) != nullptr) {
    fail(token.at, word + " is a function: " + word + "(...)");
  }
  fail(token.at, "unknown name '" + word + "'");
}

// unknown: "'"* in an equation; "'"* '(' expression ')' in a condition, the point a node
ex ExpressionParser::unknown(Place place, std::int32_t j, Position at) {
  std::int32_t k = 0;
  while (in_.is("'")) {
    in_.skip();
    ++k;
  }
  std::string written = "y";
  written += std::to_string(j) + primes(k);
  if (place == Place::Constant || place == Place::Guess) {
    fail(at, "an unknown cannot stand here: " + written);
  }
  if (place == Place::Equation) {
    if (in_.is("(")) fail(at, "in an equation an unknown stands without a point: " + written);
    if (k > sizes_.MM) {
      fail(at, written + " has the order " + std::to_string(k) +
                   ", above the largest order of the input file, " + std::to_string(sizes_.MM));
    }
    const GiNaC::symbol& s = scope_.derivative_symbol(j, k);
    unknowns_.insert(s);
    return s;
  }
  if (!in_.is("(")) fail(at, "in a condition an unknown takes its point: " + written + "(A)");
  if (k > 7)
    fail(at,
         written + " has the order " + std::to_string(k) + ": a condition takes orders up to 7");
  const ex value = point_value(written, j, k);
  order_uses_.push_back({j, k, at});
  return value;
}

// The parameter NAME, unknown J: its value in an equation, its value at A in a condition (it
// is the same everywhere).
ex ExpressionParser::parameter(Place place, std::int32_t j, const Token& name) {
  if (place == Place::Constant || place == Place::Guess) {
    fail(name.at, "the parameter " + name.text + " is an unknown: it cannot stand here");
  }
  if (place == Place::Equation) {
    const GiNaC::symbol& s = scope_.derivative_symbol(j, 0);
    unknowns_.insert(s);
    return s;
  }
  const GiNaC::symbol& s = scope_.point_symbol(PointKey{j, 0, 0}, name.text, "A");
  unknowns_.insert(s);
  order_uses_.push_back({j, 0, name.at});
  return s;
}

// The symbol of derivative K of unknown J (WRITTEN) at the point in parentheses that follows.
ex ExpressionParser::point_value(const std::string& written, std::int32_t j, std::int32_t k) {
  const std::size_t open = in_.peek().offset;
  in_.skip();
  const Position point_at = in_.peek().at;
  const ex point = expression(Place::Constant);
  const std::size_t close = in_.peek().offset;
  in_.expect(")");
  const std::string point_text = in_.text_between(open + 1, close);
  const double p = writer_.constant_value(point, point_at.line, "the point " + point_text);
  const double steps = std::round((p - sizes_.A) / H_);
  const std::int32_t N = sizes_.N;
  if (!(steps >= 0 && steps <= N) || std::fabs(sizes_.A + steps * H_ - p) > 1e-9 * std::fabs(H_)) {
    char value[40];
    std::snprintf(value, sizeof value, "%.10g", p);
    fail(point_at, "the point " + point_text + " = " + value +
                       " is not a node A + s*H of the grid, s = 0..N, N = " + std::to_string(N));
  }
  const PointKey key{j, k, static_cast<std::int32_t>(steps)};
  const GiNaC::symbol& s =
      scope_.point_symbol(key, written + "(" + point_text + ")", point_text);
  unknowns_.insert(s);
  return s;
}

// sum: 'sum' '(' NAME '=' expression '..' expression ':' expression ')'
// The expression for every integer from the first value to the last, added; 0 when the last
// is below the first, and then the expression is not read.
ex ExpressionParser::sum(Place place) {
  in_.expect("(");
  const Token& name = in_.take();
  scope_.check_new_name(name);
  in_.expect("=");
  const std::int32_t first = integer_value("the first value of a sum");
  in_.expect("..");
  const std::int32_t last = integer_value("the last value of a sum");
  in_.expect(":");
  const std::size_t body = in_.mark();
  GiNaC::exvector terms;
  if (first > last) in_.skip_to_closing();
  for (std::int32_t value = first; value <= last; ++value) {
    scope_.bind_index(name, value);
    in_.rewind(body);
    terms.push_back(expression(place));
  }
  scope_.unbind(name.text);
  in_.expect(")");
  return compute(name.at, [&] { return ex(GiNaC::add(terms)); });
}

// call: NAME '(' (expression (',' expression)*)? ')'
ex ExpressionParser::call(Place place, const Token& function) {
  const LanguageFunction* found = find_language_function(function.text);
  if (found == nullptr) fail(function.at, "unknown function '" + function.text + "'");
  in_.expect("(");
  std::vector<ex> arguments;
  if (!in_.is(")")) {
    arguments.push_back(expression(place));
    while (in_.is(",")) {
      in_.skip();
      arguments.push_back(expression(place));
    }
  }
  in_.expect(")");
  const std::size_t wanted = found->arity;
  if (arguments.size() != wanted) {
    fail(function.at, function.text + " takes " + std::to_string(wanted) +
                          (wanted == 1 ? " argument" : " arguments"));
  }
  return compute(function.at, [&] { return found->build(arguments); });
}

std::int32_t ExpressionParser::integer_value(const std::string& what) {
  const Position at = in_.peek().at;
  const ex value = expression(Place::Constant);
  if (!is_integer(value)) fail(at, what + " must be an integer, not " + quoted_excerpt(shown_text(value)));
  const numeric n = GiNaC::ex_to<numeric>(value);
  if (GiNaC::abs(n) > numeric(1000000000)) fail(at, what + " is out of range");
  return static_cast<std::int32_t>(n.to_long());
}

}  // namespace qiro::problem_file
