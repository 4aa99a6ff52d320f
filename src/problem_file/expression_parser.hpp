// The expressions of a problem file, read by recursive descent into the exact algebra: one
// routine per rule of the grammar, each with its rule. A sum is unrolled, its body read once
// for every value of its index.
#pragma once

#include <ginac/ginac.h>

#include <cstdint>
#include <string>
#include <vector>

#include "problem_file/formula_writer.hpp"
#include "problem_file/lexer.hpp"
#include "problem_file/linear_form.hpp"
#include "problem_file/posed_problem.hpp"
#include "problem_file/scope.hpp"

namespace qiro::problem_file {

// The deepest nesting of an expression: parentheses, calls, signs, powers and sums within one
// another. Far beyond any real problem; it keeps the descent within the stack.
inline constexpr int kMaxNesting = 256;

// Where an expression stands: an equation (x and the unknowns without points), a condition
// (the unknowns at their points), a guess (x, no unknowns) or a constant (neither).
enum class Place { Equation, Condition, Guess, Constant };

// Where a condition takes order d of unknown j.
struct OrderUse {
  std::int32_t j;
  std::int32_t d;
  Position at;
};

// The grammar's terminals: a number is digits with an optional point and exponent
// ("2", ".5", "2.5e-3"), a NAME a letter or '_' followed by letters, digits and '_'.
class ExpressionParser {
 public:
  ExpressionParser(TokenStream& tokens, Scope& scope, const FormulaWriter& writer,
                   const RunSizes& sizes, double H)
      : in_(tokens), scope_(scope), writer_(writer), sizes_(sizes), H_(H) {}

  GiNaC::ex expression(Place place);
  // An expression that must be an exact integer of at most 10^9 in magnitude, named WHAT in
  // the messages.
  std::int32_t integer_value(const std::string& what);

  // The unknowns read so far, and where a condition took which order of which.
  const SymbolSet& unknowns() const { return unknowns_; }
  const std::vector<OrderUse>& order_uses() const { return order_uses_; }

 private:
  GiNaC::ex term(Place place);
  GiNaC::ex unary(Place place);
  GiNaC::ex power(Place place);
  GiNaC::ex primary(Place place);
  GiNaC::ex name(Place place);
  GiNaC::ex unknown(Place place, std::int32_t j, Position at);
  GiNaC::ex parameter(Place place, std::int32_t j, const Token& name);
  GiNaC::ex point_value(const std::string& written, std::int32_t j, std::int32_t k);
  GiNaC::ex call(Place place, const Token& function);
  GiNaC::ex sum(Place place);
  std::int32_t index(const char* what, std::int32_t count);
  void enter(Position at);

  // One level deeper for as long as it lives.
  class Level {
   public:
    Level(ExpressionParser& parser, Position at) : parser_(parser) { parser.enter(at); }
    ~Level() { --parser_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    ExpressionParser& parser_;
  };

  TokenStream& in_;
  Scope& scope_;
  const FormulaWriter& writer_;
  const RunSizes& sizes_;
  const double H_;
  SymbolSet unknowns_;
  std::vector<OrderUse> order_uses_;
  int depth_ = 0;
};

}  // namespace qiro::problem_file
