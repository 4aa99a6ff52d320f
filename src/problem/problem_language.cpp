#include "problem/problem_language.hpp"

#include <ginac/ginac.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "base/run_end.hpp"

namespace qiro::problem_file {

// The functions of the language that GiNaC does not define. They stay unevaluated in the
// algebra and are evaluated by Formula.
namespace language_functions {
DECLARE_FUNCTION_2P(besselj)
DECLARE_FUNCTION_2P(bessely)
DECLARE_FUNCTION_2P(min)
DECLARE_FUNCTION_2P(max)
DECLARE_FUNCTION_1P(log10)

namespace {

bool exact_numbers(const GiNaC::ex& a, const GiNaC::ex& b) {
  return GiNaC::is_a<GiNaC::numeric>(a) && GiNaC::ex_to<GiNaC::numeric>(a).is_rational() &&
         GiNaC::is_a<GiNaC::numeric>(b) && GiNaC::ex_to<GiNaC::numeric>(b).is_rational();
}

// min and max of two exact numbers are exact (they may bound a for); of anything else they
// stay as they are written.
GiNaC::ex min_eval(const GiNaC::ex& a, const GiNaC::ex& b) {
  if (exact_numbers(a, b))
    return GiNaC::ex_to<GiNaC::numeric>(a) < GiNaC::ex_to<GiNaC::numeric>(b) ? a : b;
  return min(a, b).hold();
}
GiNaC::ex max_eval(const GiNaC::ex& a, const GiNaC::ex& b) {
  if (exact_numbers(a, b))
    return GiNaC::ex_to<GiNaC::numeric>(a) < GiNaC::ex_to<GiNaC::numeric>(b) ? b : a;
  return max(a, b).hold();
}

}  // namespace

REGISTER_FUNCTION(besselj, dummy())
REGISTER_FUNCTION(bessely, dummy())
REGISTER_FUNCTION(min, eval_func(min_eval))
REGISTER_FUNCTION(max, eval_func(max_eval))
REGISTER_FUNCTION(log10, dummy())
}  // namespace language_functions

namespace {

using GiNaC::ex;
using GiNaC::ex_to;
using GiNaC::is_a;
using GiNaC::numeric;
using GiNaC::symbol;

// ---------------------------------------------------------------------------------------------
// Statements and tokens

struct Position {
  int line;
  int column;
};

// One statement: its text, continuation lines joined, and where each character stands.
struct Statement {
  std::string text;
  std::vector<Position> where;
};

[[noreturn]] void fail_file(const std::string& message) {
  throw RunRejected(std::string(kProblemFileName) + ": " + message);
}

[[noreturn]] void fail_line(int line, const std::string& message) {
  throw RunRejected(std::string(kProblemFileName) + ":" + std::to_string(line) + ": " + message);
}

[[noreturn]] void fail(Position at, const std::string& message) {
  throw RunRejected(std::string(kProblemFileName) + ":" + std::to_string(at.line) + ":" +
                    std::to_string(at.column) + ": " + message);
}

// Splits the file into statements: one per line, comments taken out, a line that ends in a
// backslash joined to the next; blank statements are left out.
std::vector<Statement> split_statements(std::string_view text) {
  std::vector<Statement> statements;
  Statement current;
  int line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++line;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::size_t comment = content.find('#');
    if (comment != std::string_view::npos) content = content.substr(0, comment);
    const std::size_t last = content.find_last_not_of(" \t");
    content = content.substr(0, last == std::string_view::npos ? 0 : last + 1);
    const bool continued = !content.empty() && content.back() == '\\';
    if (continued) content.remove_suffix(1);
    for (std::size_t i = 0; i < content.size(); ++i) {
      current.text += content[i];
      current.where.push_back({line, static_cast<int>(i) + 1});
    }
    if (continued) {
      current.text += ' ';
      current.where.push_back({line, static_cast<int>(content.size()) + 1});
      continue;
    }
    if (current.text.find_first_not_of(" \t") != std::string::npos) {
      statements.push_back(std::move(current));
    }
    current = Statement{};
  }
  if (current.text.find_first_not_of(" \t") != std::string::npos) {
    statements.push_back(std::move(current));
  }
  return statements;
}

enum class Kind { Number, Name, Operator, End };

struct Token {
  Kind kind;
  std::string text;
  Position at;
  std::size_t offset;  // in the statement's text
};

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the number that starts at text[i]: digits, a point and digits (not the first
// point of "..") and an exponent.
std::size_t number_length(const std::string& text, std::size_t i) {
  std::size_t n = i;
  while (n < text.size() && is_digit(text[n])) ++n;
  if (n < text.size() && text[n] == '.' && !(n + 1 < text.size() && text[n + 1] == '.')) {
    ++n;
    while (n < text.size() && is_digit(text[n])) ++n;
  }
  if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
    std::size_t e = n + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && is_digit(text[e])) {
      n = e;
      while (n < text.size() && is_digit(text[n])) ++n;
    }
  }
  return n - i;
}

std::vector<Token> tokens_of(const Statement& statement) {
  const std::string& text = statement.text;
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    const Position at = statement.where[i];
    std::size_t length = 1;
    Kind kind = Kind::Operator;
    if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
      kind = Kind::Number;
      length = number_length(text, i);
      if (length == 0) length = 1;
    } else if (is_name_start(c)) {
      kind = Kind::Name;
      while (i + length < text.size() && is_name_char(text[i + length])) ++length;
    } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      length = 2;
    } else if (std::string_view("+-*/^()[],:='").find(c) == std::string_view::npos) {
      fail(at, std::string("unexpected character '") + c + "'");
    }
    tokens.push_back({kind, text.substr(i, length), at, i});
    i += length;
  }
  const Position end = statement.where.empty() ? Position{0, 1}
                                               : Position{statement.where.back().line,
                                                          statement.where.back().column + 1};
  tokens.push_back({Kind::End, "", end, text.size()});
  return tokens;
}

// ---------------------------------------------------------------------------------------------
// Numbers and values

// The exact rational value of a decimal number: 0.1 is 1/10.
numeric exact_number(const std::string& text, Position at) {
  std::string digits;
  long scale = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, --scale) digits += text[i];
  }
  if (i < text.size()) {
    const std::string exponent = text.substr(i + 1);
    if (exponent.size() > 6) fail(at, "the number " + text + " is out of range");
    scale += std::stol(exponent);
  }
  if (scale < -400 || scale > 400) fail(at, "the number " + text + " is out of range");
  const std::size_t first = digits.find_first_not_of('0');
  const numeric mantissa =
      first == std::string::npos ? numeric(0) : numeric(cln::cl_I(digits.c_str() + first));
  return mantissa * GiNaC::pow(numeric(10), numeric(scale));
}

bool is_integer(const ex& e) { return is_a<numeric>(e) && ex_to<numeric>(e).is_integer(); }

std::string number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return value < 0 ? std::string("(") + text + ")" : text;
}

// An integer with an exact double, |n| < 2^53, as decimal text.
bool exact_integer_text(const numeric& n, std::string& text) {
  if (!n.is_integer() || GiNaC::abs(n) >= numeric(9007199254740992LL)) return false;
  text = std::to_string(n.to_long());
  if (n.is_negative()) text = "(" + text + ")";
  return true;
}

// A real number as the evaluator's text: an integer or a quotient of two integers exactly as
// they are (so that p/q is one correctly rounded division, as the literal p/q of a program
// would be), anything else its nearest double.
std::string real_text(const numeric& n) {
  std::string p, q;
  if (exact_integer_text(n, p)) return p;
  if (n.is_rational() && exact_integer_text(n.numer(), p) && exact_integer_text(n.denom(), q)) {
    return "(" + p + "/" + q + ")";
  }
  return number_text(n.to_double());
}

std::string primes(std::int32_t k) { return std::string(static_cast<std::size_t>(k), '\''); }

std::string joined(std::vector<std::string> parts, const char* separator) {
  std::sort(parts.begin(), parts.end());
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// An expression as a message shows it, in the notation of the language, with the terms of a
// sum and the factors of a product in alphabetical order, so that the text does not depend on
// the order in which the algebra keeps them.
std::string shown_text(const ex& e) {
  const auto operand = [](const ex& o) {
    const bool compound = is_a<GiNaC::add>(o) || is_a<GiNaC::mul>(o) || is_a<GiNaC::power>(o) ||
                          (is_a<numeric>(o) && (ex_to<numeric>(o).is_negative() ||
                                                !ex_to<numeric>(o).is_integer()));
    std::string text = shown_text(o);
    if (compound) {
      text.insert(0, 1, '(');
      text.push_back(')');
    }
    return text;
  };
  std::vector<std::string> parts;
  if (is_a<GiNaC::add>(e) || is_a<GiNaC::mul>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) {
      parts.push_back(is_a<GiNaC::mul>(e) && is_a<GiNaC::add>(e.op(i)) ? operand(e.op(i))
                                                                      : shown_text(e.op(i)));
    }
    return joined(parts, is_a<GiNaC::add>(e) ? "+" : "*");
  }
  if (is_a<GiNaC::power>(e)) return operand(e.op(0)) + "^" + operand(e.op(1));
  if (is_a<GiNaC::function>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) parts.push_back(shown_text(e.op(i)));
    std::string text = ex_to<GiNaC::function>(e).get_name() + "(";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "," : "") + parts[i];
    return text + ")";
  }
  if (is_a<GiNaC::constant>(e)) return "pi";
  std::ostringstream text;
  text << e;
  return text.str();
}


// ---------------------------------------------------------------------------------------------
// The reader

enum class Place { Equation, Condition, Constant };

// A point value of a condition: derivative d of unknown j at node s.
struct PointKey {
  std::int32_t j;
  std::int32_t d;
  std::int32_t s;
  bool operator<(const PointKey& o) const { return std::tie(j, d, s) < std::tie(o.j, o.d, o.s); }
};

// Where a condition takes an order of an unknown, for the checks after the last statement.
struct OrderUse {
  std::int32_t c;
  std::int32_t j;
  std::int32_t d;
  Position at;
};

class ProblemReader {
 public:
  explicit ProblemReader(const RunSizes& sizes);
  PosedProblem read(std::string_view text);

 private:
  // Statements
  void statement(std::size_t& next, bool in_for);
  void let_statement(std::size_t& next);
  void for_statement(std::size_t& next);
  void equation_statement(std::size_t& next, int line);
  void condition_statement(std::size_t& next, int line);
  std::int32_t statement_number(std::size_t& next, const char* what, std::int32_t count);
  void check_new_name(const Token& name) const;
  void check_complete() const;

  // Expressions
  ex expression(std::size_t& next, Place place);
  ex term(std::size_t& next, Place place);
  ex unary(std::size_t& next, Place place);
  ex power(std::size_t& next, Place place);
  ex primary(std::size_t& next, Place place);
  ex name(std::size_t& next, Place place);
  ex unknown(std::size_t& next, Place place, std::int32_t j, Position at);
  ex call(std::size_t& next, Place place, const Token& function);
  ex sum(std::size_t& next, Place place);
  void skip_to_closing(std::size_t& next) const;
  std::int32_t index(std::size_t& next, const char* what, std::int32_t count);
  std::int32_t integer_value(std::size_t& next, const std::string& what);
  const Token& expect(std::size_t& next, const char* text);
  bool is(std::size_t next, const char* text) const;

  // Algebra and evaluation
  void add_value(const symbol& s, double value);
  template <class Operation>
  ex compute(Position at, Operation operation) const;
  const symbol& derivative_symbol(std::int32_t j, std::int32_t k);
  void write_formula(const ex& e, std::string& out) const;
  void write_product(const ex& e, std::string& out) const;
  void write_power(const ex& base, const numeric& exponent, std::string& out) const;
  Formula formula(const ex& e, int line) const;
  double constant_value(const ex& e, int line, const std::string& what) const;

  const RunSizes& sizes_;
  const double H_;
  const symbol x_{"x"};
  std::map<std::string, ex> names_;  // A, B, H, N, R, T, pi, the lets, the indices
  std::map<ex, std::string, GiNaC::ex_is_less> evaluator_names_;  // A, B, H, lets as values
  std::vector<NamedValue> values_;                                // their values for the evaluator
  std::map<std::pair<std::int32_t, std::int32_t>, symbol> derivatives_;
  std::map<PointKey, symbol> points_;
  std::map<ex, std::pair<std::string, std::string>, GiNaC::ex_is_less> point_text_;  // y1'(A), A

  // The statement being read.
  std::vector<Token> tokens_;
  const Statement* statement_ = nullptr;
  std::set<ex, GiNaC::ex_is_less> unknowns_in_statement_;

  std::vector<std::optional<Equation>> equations_;    // equation i at [i - 1]
  std::vector<std::optional<Condition>> conditions_;  // condition c at [c - 1]
  std::vector<int> equation_lines_;                   // where each is given, 0: not yet
  std::vector<int> condition_lines_;
  std::vector<std::int32_t> highest_order_;  // of each unknown in the equations, -1: none
  std::vector<OrderUse> condition_orders_;
};

ProblemReader::ProblemReader(const RunSizes& sizes)
    : sizes_(sizes), H_((sizes.B - sizes.A) / sizes.N) {
  const std::pair<const char*, double> values[] = {{"A", sizes.A}, {"B", sizes.B}, {"H", H_}};
  for (const auto& [label, value] : values) {
    const symbol s(label);
    names_[label] = s;
    add_value(s, value);
  }
  names_["N"] = numeric(sizes.N);
  names_["R"] = numeric(sizes.R);
  names_["T"] = numeric(sizes.T);
  names_["pi"] = GiNaC::Pi;
  equations_.resize(static_cast<std::size_t>(sizes.R));
  conditions_.resize(static_cast<std::size_t>(std::max(sizes.T, 0)));
  equation_lines_.assign(static_cast<std::size_t>(sizes.R), 0);
  condition_lines_.assign(static_cast<std::size_t>(std::max(sizes.T, 0)), 0);
  highest_order_.assign(static_cast<std::size_t>(sizes.R), -1);
}

// Names S for the evaluator, as v0, v1, ... in the order of definition, with its value.
void ProblemReader::add_value(const symbol& s, double value) {
  std::string name = "v";
  name += std::to_string(values_.size());
  evaluator_names_[s] = name;
  values_.emplace_back(name, value);
}

PosedProblem ProblemReader::read(std::string_view text) {
  for (const Statement& statement : split_statements(text)) {
    statement_ = &statement;
    tokens_ = tokens_of(statement);
    std::size_t next = 0;
    this->statement(next, false);
  }
  check_complete();
  PosedProblem problem;
  for (std::optional<Equation>& equation : equations_)
    problem.equations.push_back(std::move(*equation));
  for (std::optional<Condition>& condition : conditions_)
    problem.conditions.push_back(std::move(*condition));
  return problem;
}

// ----- statements

bool ProblemReader::is(std::size_t next, const char* text) const {
  return tokens_[next].kind != Kind::End && tokens_[next].kind != Kind::Number &&
         tokens_[next].text == text;
}

const Token& ProblemReader::expect(std::size_t& next, const char* text) {
  if (!is(next, text)) {
    const Token& found = tokens_[next];
    fail(found.at, std::string("expected '") + text + "'" +
                       (found.kind == Kind::End ? " at the end of the statement"
                                                : " before '" + found.text + "'"));
  }
  return tokens_[next++];
}

void ProblemReader::statement(std::size_t& next, bool in_for) {
  const Token& first = tokens_[next];
  const int line = first.at.line;
  if (first.kind == Kind::Name && first.text == "let") {
    if (in_for) fail(first.at, "a let cannot be repeated by a for");
    let_statement(++next);
  } else if (first.kind == Kind::Name && first.text == "for") {
    for_statement(++next);
  } else if (first.kind == Kind::Name && first.text == "equation") {
    equation_statement(++next, line);
  } else if (first.kind == Kind::Name && first.text == "condition") {
    condition_statement(++next, line);
  } else {
    fail(first.at, "expected 'let', 'for', 'equation' or 'condition'");
  }
}

// The functions of the language: the number of arguments and the GiNaC expression of a call.
using FunctionMaker = ex (*)(const std::vector<ex>&);
const std::map<std::string, std::pair<std::size_t, FunctionMaker>>& language_function_table() {
  static const std::map<std::string, std::pair<std::size_t, FunctionMaker>> functions = {
      {"sin", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::sin(a[0]); }}},
      {"cos", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::cos(a[0]); }}},
      {"tan", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::tan(a[0]); }}},
      {"asin", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::asin(a[0]); }}},
      {"acos", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::acos(a[0]); }}},
      {"atan", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::atan(a[0]); }}},
      {"atan2", {2, [](const std::vector<ex>& a) -> ex { return GiNaC::atan2(a[0], a[1]); }}},
      {"sinh", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::sinh(a[0]); }}},
      {"cosh", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::cosh(a[0]); }}},
      {"tanh", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::tanh(a[0]); }}},
      {"exp", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::exp(a[0]); }}},
      {"log", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::log(a[0]); }}},
      {"log10",
       {1, [](const std::vector<ex>& a) -> ex { return language_functions::log10(a[0]); }}},
      {"sqrt", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::sqrt(a[0]); }}},
      {"abs", {1, [](const std::vector<ex>& a) -> ex { return GiNaC::abs(a[0]); }}},
      {"pow", {2, [](const std::vector<ex>& a) -> ex { return GiNaC::pow(a[0], a[1]); }}},
      {"min",
       {2, [](const std::vector<ex>& a) -> ex { return language_functions::min(a[0], a[1]); }}},
      {"max",
       {2, [](const std::vector<ex>& a) -> ex { return language_functions::max(a[0], a[1]); }}},
      {"besselj",
       {2, [](const std::vector<ex>& a) -> ex { return language_functions::besselj(a[0], a[1]); }}},
      {"bessely",
       {2, [](const std::vector<ex>& a) -> ex { return language_functions::bessely(a[0], a[1]); }}},
  };
  return functions;
}

// The language's own words, which no let or index may take.
bool is_reserved(const std::string& word) {
  static const std::set<std::string> reserved = {"let", "for", "equation", "condition", "sum",
                                                 "x",   "y",   "aux",      "A",         "B",
                                                 "N",   "H",   "R",        "T",         "pi"};
  if (reserved.count(word) != 0 || language_function_table().count(word) != 0) return true;
  return word.size() > 1 && word[0] == 'y' &&
         word.find_first_not_of("0123456789", 1) == std::string::npos;
}

void ProblemReader::check_new_name(const Token& name) const {
  if (name.kind != Kind::Name) fail(name.at, "expected a name");
  if (is_reserved(name.text)) fail(name.at, "'" + name.text + "' is a word of the language");
  if (names_.count(name.text) != 0) fail(name.at, "'" + name.text + "' is already a name");
}

void ProblemReader::let_statement(std::size_t& next) {
  const Token& name = tokens_[next++];
  check_new_name(name);
  expect(next, "=");
  const ex value = expression(next, Place::Constant);
  if (tokens_[next].kind != Kind::End)
    fail(tokens_[next].at, "unexpected '" + tokens_[next].text + "'");
  // An exact number stays exact (it may be an index); any other value is evaluated now and
  // stands in the algebra as a name of its own.
  if (is_a<numeric>(value) && ex_to<numeric>(value).is_rational()) {
    names_[name.text] = value;
    return;
  }
  const double number = constant_value(value, name.at.line, "the value of '" + name.text + "'");
  const symbol s(name.text);
  names_[name.text] = s;
  add_value(s, number);
}

std::int32_t ProblemReader::integer_value(std::size_t& next, const std::string& what) {
  const Position at = tokens_[next].at;
  const ex value = expression(next, Place::Constant);
  if (!is_integer(value)) fail(at, what + " must be an integer, not " + shown_text(value));
  const numeric n = ex_to<numeric>(value);
  if (GiNaC::abs(n) > numeric(1000000000)) fail(at, what + " is out of range");
  return static_cast<std::int32_t>(n.to_long());
}

void ProblemReader::for_statement(std::size_t& next) {
  const Token& name = tokens_[next++];
  check_new_name(name);
  expect(next, "=");
  const std::int32_t first = integer_value(next, "the first value of a for");
  expect(next, "..");
  const std::int32_t last = integer_value(next, "the last value of a for");
  expect(next, ":");
  const std::size_t body = next;
  for (std::int32_t value = first; value <= last; ++value) {
    names_[name.text] = numeric(value);
    next = body;
    statement(next, true);
  }
  names_.erase(name.text);
  next = tokens_.size() - 1;
}

std::int32_t ProblemReader::statement_number(std::size_t& next, const char* what,
                                             std::int32_t count) {
  const Position at = tokens_[next].at;
  const std::int32_t number = integer_value(next, std::string("the number of a ") + what);
  if (number < 1 || number > count) {
    fail(at, std::string(what) + " " + std::to_string(number) + " is not one of 1.." +
                 (std::string(what) == "equation" ? "R, R = " : "T, T = ") + std::to_string(count));
  }
  expect(next, ":");
  return number;
}

// Splits an expanded LHS - RHS into the coefficients of the unknowns of the statement and the
// rest; fails, naming the term, where a term is not linear in them.
void split_linear(const ex& expanded, const std::set<ex, GiNaC::ex_is_less>& unknowns,
                  std::map<ex, ex, GiNaC::ex_is_less>& coefficients, ex& rest,
                  const std::string& what, int line) {
  const auto holds_unknown = [&](const ex& e) {
    for (const ex& u : unknowns) {
      if (e.has(u)) return true;
    }
    return false;
  };
  // The terms in the order of their texts, so that the term a message names is always the same.
  std::vector<std::pair<std::string, ex>> terms;
  const std::size_t count = is_a<GiNaC::add>(expanded) ? expanded.nops() : 1;
  for (std::size_t t = 0; t < count; ++t) {
    const ex term = is_a<GiNaC::add>(expanded) ? expanded.op(t) : expanded;
    terms.emplace_back(shown_text(term), term);
  }
  std::sort(terms.begin(), terms.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  rest = 0;
  for (const auto& [text, term] : terms) {
    if (!holds_unknown(term)) {
      rest += term;
      continue;
    }
    bool linear = false;
    for (const ex& u : unknowns) {
      if (!term.has(u)) continue;
      if (term.degree(u) == 1 && term.ldegree(u) == 1) {
        const ex coefficient = term.coeff(u, 1);
        if (!holds_unknown(coefficient)) {
          coefficients[u] += coefficient;
          linear = true;
        }
      }
      break;
    }
    if (!linear) fail_line(line, what + " is not linear: " + text);
  }
}

void ProblemReader::equation_statement(std::size_t& next, int line) {
  const std::int32_t i = statement_number(next, "equation", sizes_.R);
  unknowns_in_statement_.clear();
  const ex left = expression(next, Place::Equation);
  const Position equals = tokens_[next].at;
  expect(next, "=");
  const ex right = expression(next, Place::Equation);
  if (tokens_[next].kind != Kind::End)
    fail(tokens_[next].at, "unexpected '" + tokens_[next].text + "'");
  int& given = equation_lines_[static_cast<std::size_t>(i - 1)];
  if (given != 0) {
    fail_line(line, "equation " + std::to_string(i) + " is given twice (first on line " +
                        std::to_string(given) + ")");
  }
  given = line;
  const ex difference = compute(equals, [&] { return (left - right).expand(); });
  std::map<ex, ex, GiNaC::ex_is_less> coefficients;
  ex rest;
  split_linear(difference, unknowns_in_statement_, coefficients, rest,
               "equation " + std::to_string(i), line);
  Equation equation{{}, formula(-rest, line), line};
  for (const auto& [key, s] : derivatives_) {
    const auto found = coefficients.find(s);
    if (found == coefficients.end() || found->second.is_zero()) continue;
    const auto [j, k] = key;
    equation.terms.push_back({j, k, formula(found->second, line)});
    std::int32_t& highest = highest_order_[static_cast<std::size_t>(j - 1)];
    highest = std::max(highest, k);
  }
  equations_[static_cast<std::size_t>(i - 1)] = std::move(equation);
}

void ProblemReader::condition_statement(std::size_t& next, int line) {
  const std::int32_t c = statement_number(next, "condition", sizes_.T);
  unknowns_in_statement_.clear();
  const std::size_t first_use = condition_orders_.size();
  const ex left = expression(next, Place::Condition);
  const Position equals = tokens_[next].at;
  expect(next, "=");
  const ex right = expression(next, Place::Condition);
  if (tokens_[next].kind != Kind::End)
    fail(tokens_[next].at, "unexpected '" + tokens_[next].text + "'");
  int& given = condition_lines_[static_cast<std::size_t>(c - 1)];
  if (given != 0) {
    fail_line(line, "condition " + std::to_string(c) + " is given twice (first on line " +
                        std::to_string(given) + ")");
  }
  given = line;
  for (std::size_t u = first_use; u < condition_orders_.size(); ++u) condition_orders_[u].c = c;
  const std::string what = "condition " + std::to_string(c);
  const ex difference = compute(equals, [&] { return (left - right).expand(); });
  std::map<ex, ex, GiNaC::ex_is_less> coefficients;
  ex rest;
  split_linear(difference, unknowns_in_statement_, coefficients, rest, what, line);
  Condition condition{{}, constant_value(-rest, line, "the value of " + what)};
  for (const auto& [key, s] : points_) {
    const auto found = coefficients.find(s);
    if (found == coefficients.end() || found->second.is_zero()) continue;
    const double weight = constant_value(
        found->second, line, "the weight of " + point_text_.at(s).first + " in " + what);
    if (condition.unknowns.empty() || condition.unknowns.back().j != key.j) {
      condition.unknowns.push_back({key.j, key.s, {}});
    }
    ConditionUnknown& unknown = condition.unknowns.back();
    if (unknown.s != key.s) {
      const PointKey other{key.j, unknown.orders.front().d, unknown.s};
      fail_line(line, what + " takes y" + std::to_string(key.j) + " at two points, " +
                          point_text_.at(points_.at(other)).second + " and " +
                          point_text_.at(s).second +
                          ": a condition takes each unknown at one point");
    }
    unknown.orders.push_back({key.d, weight});
    if (unknown.orders.size() > 5) {
      fail_line(line, what + " takes more than five orders of y" + std::to_string(key.j));
    }
  }
  if (condition.unknowns.empty()) fail_line(line, what + " takes no value of an unknown");
  conditions_[static_cast<std::size_t>(c - 1)] = std::move(condition);
}

void ProblemReader::check_complete() const {
  for (std::int32_t i = 1; i <= sizes_.R; ++i) {
    if (equation_lines_[static_cast<std::size_t>(i - 1)] == 0) {
      fail_file("equation " + std::to_string(i) + " is missing");
    }
  }
  for (std::int32_t c = 1; c <= sizes_.T; ++c) {
    if (condition_lines_[static_cast<std::size_t>(c - 1)] == 0) {
      fail_file("condition " + std::to_string(c) + " is missing");
    }
  }
  std::int32_t sum = 0;
  std::int32_t highest = 0;
  for (const std::int32_t m : highest_order_) {
    sum += std::max(m, 0);
    highest = std::max(highest, m);
  }
  if (sum != sizes_.T) {
    fail_file("the highest orders of the unknowns in the equations add up to " +
              std::to_string(sum) + ", the input file has T = " + std::to_string(sizes_.T));
  }
  if (std::max(highest, 1) != sizes_.MM) {
    fail_file("the highest order in the equations is " + std::to_string(highest) +
              ", the input file's orders go up to " + std::to_string(sizes_.MM));
  }
  for (const OrderUse& use : condition_orders_) {
    const std::int32_t m = std::max(highest_order_[static_cast<std::size_t>(use.j - 1)], 0);
    if (use.d >= m) {
      const std::string y = "y" + std::to_string(use.j);
      fail(use.at, "condition " + std::to_string(use.c) + " takes " + y + primes(use.d) + ", but " +
                       y + " has the order " + std::to_string(m) +
                       " in the equations: a condition takes its orders 0.." +
                       std::to_string(m - 1));
    }
  }
}

// ----- expressions

template <class Operation>
ex ProblemReader::compute(Position at, Operation operation) const {
  try {
    return operation();
  } catch (const RunRejected&) {
    throw;
  } catch (const std::exception& error) {
    const std::string text = error.what();
    fail(at, text.find("division by zero") != std::string::npos ? "division by zero"
                                                                : "cannot compute: " + text);
  }
}

ex ProblemReader::expression(std::size_t& next, Place place) {
  ex value = term(next, place);
  while (is(next, "+") || is(next, "-")) {
    const Token& op = tokens_[next++];
    const ex right = term(next, place);
    value = compute(op.at, [&] { return op.text == "+" ? value + right : value - right; });
  }
  return value;
}

ex ProblemReader::term(std::size_t& next, Place place) {
  ex value = unary(next, place);
  while (is(next, "*") || is(next, "/")) {
    const Token& op = tokens_[next++];
    const ex right = unary(next, place);
    value = compute(op.at, [&] { return op.text == "*" ? value * right : value / right; });
  }
  return value;
}

ex ProblemReader::unary(std::size_t& next, Place place) {
  if (is(next, "-")) {
    const Token& op = tokens_[next++];
    const ex operand = unary(next, place);
    return compute(op.at, [&] { return -operand; });
  }
  if (is(next, "+")) return unary(++next, place);
  return power(next, place);
}

ex ProblemReader::power(std::size_t& next, Place place) {
  const ex base = primary(next, place);
  if (!is(next, "^")) return base;
  const Token& op = tokens_[next++];
  const ex exponent = unary(next, place);
  return compute(op.at, [&] { return GiNaC::pow(base, exponent); });
}

ex ProblemReader::primary(std::size_t& next, Place place) {
  const Token& token = tokens_[next];
  if (token.kind == Kind::Number) {
    ++next;
    return exact_number(token.text, token.at);
  }
  if (token.kind == Kind::Name) return name(next, place);
  if (is(next, "(")) {
    ++next;
    const ex value = expression(next, place);
    expect(next, ")");
    return value;
  }
  fail(token.at, token.kind == Kind::End ? "expected a value at the end of the statement"
                                         : "expected a value before '" + token.text + "'");
}

std::int32_t ProblemReader::index(std::size_t& next, const char* what, std::int32_t count) {
  expect(next, "[");
  const Position at = tokens_[next].at;
  const std::int32_t value = integer_value(next, std::string("the index of ") + what);
  expect(next, "]");
  if (value < 1 || value > count) {
    fail(at, std::string(what) + "[" + std::to_string(value) + "] is not one of " + what + "[1].." +
                 what + "[R], R = " + std::to_string(sizes_.R));
  }
  return value;
}

ex ProblemReader::name(std::size_t& next, Place place) {
  const Token& token = tokens_[next++];
  const std::string& word = token.text;
  if (word.size() > 1 && word[0] == 'y' &&
      word.find_first_not_of("0123456789", 1) == std::string::npos) {
    const std::string digits = word.substr(1);
    const long j = digits.size() > 6 ? 1000000 : std::stol(digits);
    if (j < 1 || j > sizes_.R) {
      fail(token.at, word + " is not an unknown: y1..y" + std::to_string(sizes_.R));
    }
    return unknown(next, place, static_cast<std::int32_t>(j), token.at);
  }
  if (word == "y") {
    if (!is(next, "[")) fail(token.at, "an unknown is written y1 or y[i]");
    return unknown(next, place, index(next, "y", sizes_.R), token.at);
  }
  if (word == "aux") {
    const std::int32_t j = index(next, "aux", sizes_.R);
    return numeric(sizes_.MAUX[static_cast<std::size_t>(j - 1)]);
  }
  if (word == "sum" && is(next, "(")) return sum(next, place);
  if (word == "x") {
    if (place != Place::Equation) fail(token.at, "'x' stands only in equations");
    return x_;
  }
  if (is(next, "(")) return call(next, place, token);
  const auto found = names_.find(word);
  if (found != names_.end()) return found->second;
  if (language_function_table().count(word) != 0) {
    fail(token.at, word + " is a function: " + word + "(...)");
  }
  fail(token.at, "unknown name '" + word + "'");
}

const symbol& ProblemReader::derivative_symbol(std::int32_t j, std::int32_t k) {
  const auto key = std::make_pair(j, k);
  auto found = derivatives_.find(key);
  if (found == derivatives_.end()) {
    found = derivatives_.emplace(key, symbol("y" + std::to_string(j) + primes(k))).first;
  }
  return found->second;
}

ex ProblemReader::unknown(std::size_t& next, Place place, std::int32_t j, Position at) {
  std::int32_t k = 0;
  while (is(next, "'")) {
    ++next;
    ++k;
  }
  const std::string written = "y" + std::to_string(j) + primes(k);
  if (place == Place::Constant) fail(at, "an unknown cannot stand here: " + written);
  if (place == Place::Equation) {
    if (is(next, "(")) fail(at, "in an equation an unknown stands without a point: " + written);
    if (k > sizes_.MM) {
      fail(at, written + " has the order " + std::to_string(k) +
                   ", above the largest order of the input file, " + std::to_string(sizes_.MM));
    }
    const symbol& s = derivative_symbol(j, k);
    unknowns_in_statement_.insert(s);
    return s;
  }
  if (!is(next, "(")) fail(at, "in a condition an unknown takes its point: " + written + "(A)");
  if (k > 7)
    fail(at,
         written + " has the order " + std::to_string(k) + ": a condition takes orders up to 7");
  const std::size_t open = tokens_[next].offset;
  ++next;
  const Position point_at = tokens_[next].at;
  const ex point = expression(next, Place::Constant);
  const std::size_t close = tokens_[next].offset;
  expect(next, ")");
  std::string point_text = statement_->text.substr(open + 1, close - open - 1);
  point_text.erase(0, point_text.find_first_not_of(" \t"));
  point_text.erase(point_text.find_last_not_of(" \t") + 1);
  const double p = constant_value(point, point_at.line, "the point " + point_text);
  const double steps = std::round((p - sizes_.A) / H_);
  const std::int32_t N = sizes_.N;
  if (!(steps >= 0 && steps <= N) || std::fabs(sizes_.A + steps * H_ - p) > 1e-9 * std::fabs(H_)) {
    char value[40];
    std::snprintf(value, sizeof value, "%.10g", p);
    fail(point_at, "the point " + point_text + " = " + value +
                       " is not a node A + s*H of the grid, s = 0..N, N = " + std::to_string(N));
  }
  const PointKey key{j, k, static_cast<std::int32_t>(steps)};
  auto found = points_.find(key);
  if (found == points_.end()) {
    found = points_.emplace(key, symbol(written + "(" + point_text + ")")).first;
    point_text_[found->second] = {written + "(" + point_text + ")", point_text};
  }
  unknowns_in_statement_.insert(found->second);
  condition_orders_.push_back({0, j, k, at});
  return found->second;
}

// Moves NEXT to the parenthesis that closes the one before it.
void ProblemReader::skip_to_closing(std::size_t& next) const {
  int depth = 0;
  while (tokens_[next].kind != Kind::End) {
    if (is(next, "(")) ++depth;
    if (is(next, ")") && depth-- == 0) return;
    ++next;
  }
}

// sum(NAME = e1..e2: expression): the expression for every integer from e1 to e2, added; 0 when
// e2 < e1, and then the expression is not read.
ex ProblemReader::sum(std::size_t& next, Place place) {
  expect(next, "(");
  const Token& name = tokens_[next++];
  check_new_name(name);
  expect(next, "=");
  const std::int32_t first = integer_value(next, "the first value of a sum");
  expect(next, "..");
  const std::int32_t last = integer_value(next, "the last value of a sum");
  expect(next, ":");
  const std::size_t body = next;
  ex total = 0;
  if (first > last) skip_to_closing(next);
  for (std::int32_t value = first; value <= last; ++value) {
    names_[name.text] = numeric(value);
    next = body;
    const ex term = expression(next, place);
    total = compute(name.at, [&] { return total + term; });
  }
  names_.erase(name.text);
  expect(next, ")");
  return total;
}

ex ProblemReader::call(std::size_t& next, Place place, const Token& function) {
  const auto& functions = language_function_table();
  const auto found = functions.find(function.text);
  if (found == functions.end()) fail(function.at, "unknown function '" + function.text + "'");
  expect(next, "(");
  std::vector<ex> arguments;
  if (!is(next, ")")) {
    arguments.push_back(expression(next, place));
    while (is(next, ",")) arguments.push_back(expression(++next, place));
  }
  expect(next, ")");
  const std::size_t wanted = found->second.first;
  if (arguments.size() != wanted) {
    fail(function.at, function.text + " takes " + std::to_string(wanted) +
                          (wanted == 1 ? " argument" : " arguments"));
  }
  return compute(function.at, [&] { return found->second.second(arguments); });
}

// ----- formulas for the evaluator

void ProblemReader::write_power(const ex& base, const numeric& exponent, std::string& out) const {
  if (exponent == numeric(1, 2)) {
    out += "sqrt(";
    write_formula(base, out);
    out += ")";
    return;
  }
  out += "(";
  write_formula(base, out);
  out += "^";
  std::string integer;
  if (exact_integer_text(exponent, integer)) {
    out += integer;
  } else {
    write_formula(exponent, out);
  }
  out += ")";
}

// A product as numerator / denominator, so that a quotient is one division, as written.
void ProblemReader::write_product(const ex& e, std::string& out) const {
  std::vector<std::string> numerator;
  std::vector<std::string> denominator;
  for (std::size_t i = 0; i < e.nops(); ++i) {
    const ex factor = e.op(i);
    std::string text;
    std::string p, q;
    if (is_a<numeric>(factor) && ex_to<numeric>(factor).is_rational() &&
        !ex_to<numeric>(factor).is_integer() &&
        exact_integer_text(ex_to<numeric>(factor).numer(), p) &&
        exact_integer_text(ex_to<numeric>(factor).denom(), q)) {
      if (p != "1") numerator.push_back(p);
      denominator.push_back(q);
      continue;
    }
    if (is_a<GiNaC::power>(factor) && is_integer(factor.op(1)) &&
        ex_to<numeric>(factor.op(1)).is_negative()) {
      const numeric n = -ex_to<numeric>(factor.op(1));
      if (n == 1) {
        write_formula(factor.op(0), text);
      } else {
        write_power(factor.op(0), n, text);
      }
      denominator.push_back(text);
      continue;
    }
    write_formula(factor, text);
    numerator.push_back(text);
  }
  out += "(";
  out += numerator.empty() ? "1" : joined(numerator, "*");
  if (denominator.size() == 1) out += "/" + denominator.front();
  if (denominator.size() > 1) out += "/(" + joined(denominator, "*") + ")";
  out += ")";
}

void ProblemReader::write_formula(const ex& e, std::string& out) const {
  if (is_a<numeric>(e)) {
    const numeric n = ex_to<numeric>(e);
    if (!n.is_real()) throw std::domain_error("a value that is not a real number");
    out += real_text(n);
  } else if (is_a<symbol>(e)) {
    const auto found = evaluator_names_.find(e);
    out += found != evaluator_names_.end() ? found->second : "x";
  } else if (is_a<GiNaC::constant>(e)) {
    out += number_text(ex_to<numeric>(e.evalf()).to_double());
  } else if (is_a<GiNaC::add>(e)) {
    // The terms in the order of their texts: the algebra keeps them in an order that changes
    // from run to run, and the sum must not.
    std::vector<std::string> terms(e.nops());
    for (std::size_t i = 0; i < e.nops(); ++i) write_formula(e.op(i), terms[i]);
    out += "(" + joined(terms, "+") + ")";
  } else if (is_a<GiNaC::mul>(e)) {
    write_product(e, out);
  } else if (is_a<GiNaC::power>(e)) {
    if (!is_a<numeric>(e.op(1))) {
      out += "(";
      write_formula(e.op(0), out);
      out += "^";
      write_formula(e.op(1), out);
      out += ")";
    } else if (is_integer(e.op(1)) && ex_to<numeric>(e.op(1)).is_negative()) {
      write_product(GiNaC::mul(e, 1).hold(), out);
    } else {
      write_power(e.op(0), ex_to<numeric>(e.op(1)), out);
    }
  } else if (is_a<GiNaC::function>(e)) {
    const std::string name = ex_to<GiNaC::function>(e).get_name();
    out += name == "log" ? "ln" : name;
    out += "(";
    for (std::size_t i = 0; i < e.nops(); ++i) {
      if (i > 0) out += ",";
      write_formula(e.op(i), out);
    }
    out += ")";
  } else {
    throw std::domain_error("a value that cannot be evaluated");
  }
}

Formula ProblemReader::formula(const ex& e, int line) const {
  std::string text;
  try {
    write_formula(e, text);
    return Formula(text, values_);
  } catch (const std::logic_error& error) {
    fail_line(line, "cannot evaluate " + shown_text(e) + ": " + error.what());
  }
}

double ProblemReader::constant_value(const ex& e, int line, const std::string& what) const {
  const double value = formula(e, line).at(0.0);
  if (!std::isfinite(value)) fail_line(line, what + " is not finite");
  return value;
}

}  // namespace

double condition_code(bool at_last_node, const std::vector<ConditionOrder>& orders) {
  std::string text = at_last_node ? "1." : "0.";
  for (const ConditionOrder& order : orders) text += static_cast<char>('0' + order.d);
  text.resize(10, '8');
  return std::strtod(text.c_str(), nullptr);
}

PosedProblem read_problem(std::string_view text, const RunSizes& sizes) {
  return ProblemReader(sizes).read(text);
}

}  // namespace qiro::problem_file
