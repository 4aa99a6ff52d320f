// The last stage of the problem-file reader: what remains of the algebra (a coefficient in x,
// a right-hand side, a condition's weight or value) written as a formula in the evaluator's
// notation and compiled, or evaluated at once where it is a constant.
#pragma once

#include <ginac/ginac.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "problem_file/formula.hpp"

namespace qiro::problem_file {

// The names in the algebra that the evaluator receives as values (A, B, H and the lets that
// are not exact numbers), named v0, v1, ... in the order of definition.
class EvaluatorValues {
 public:
  void add(const GiNaC::symbol& s, double value);
  // The evaluator's name of S, null for a symbol it does not receive (x).
  const std::string* name_of(const GiNaC::ex& s) const;
  const std::vector<NamedValue>& values() const { return values_; }

 private:
  std::map<GiNaC::ex, std::string, GiNaC::ex_is_less> names_;
  std::vector<NamedValue> values_;
};

// The symbols that the evaluator receives as variables, whose values change from one
// evaluation to the next (the iterate's values of the unknowns), named u0, u1, ... in the order
// they are added.
class EvaluatorVariables {
 public:
  void add(const GiNaC::symbol& s);
  const std::string* name_of(const GiNaC::ex& s) const;
  const std::vector<std::string>& names() const { return list_; }

 private:
  std::map<GiNaC::ex, std::string, GiNaC::ex_is_less> names_;
  std::vector<std::string> list_;
};

class FormulaWriter {
 public:
  explicit FormulaWriter(const EvaluatorValues& values,
                         const EvaluatorVariables* variables = nullptr)
      : values_(values), variables_(variables) {}

  // E compiled for the evaluator; fails on LINE where it cannot be evaluated, and, naming it
  // WHAT, where it holds a number beyond the largest double. A text the writer has compiled
  // before is not compiled again: the formula shares the code of the first (the coefficients
  // of the equations a for repeats, the weights of the conditions are mostly a few texts).
  Formula formula(const GiNaC::ex& e, int line, const std::string& what) const;
  // The value of the constant E; fails on LINE, naming it WHAT, where it is not finite.
  double constant_value(const GiNaC::ex& e, int line, const std::string& what) const;

 private:
  void write_formula(const GiNaC::ex& e, std::string& out) const;
  void write_product(const GiNaC::ex& e, std::string& out) const;
  void write_power(const GiNaC::ex& base, const GiNaC::numeric& exponent, std::string& out) const;
  void write_call(const GiNaC::ex& e, std::string& out) const;

  // The formula of TEXT, compiled where it is new.
  Formula compiled(const std::string& text) const;

  const EvaluatorValues& values_;
  const EvaluatorVariables* variables_;
  // The formulas compiled so far, by text. A text names only values and variables that were
  // added before it was written, each under a name that never changes, so the code compiled
  // for it the first time is the code of every later compilation.
  mutable std::map<std::string, Formula, std::less<>> compiled_;
};

}  // namespace qiro::problem_file
