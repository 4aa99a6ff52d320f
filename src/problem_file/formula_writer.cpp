#include "problem_file/formula_writer.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "problem_file/algebra.hpp"
#include "problem_file/function_table.hpp"

namespace qiro::problem_file {

using GiNaC::ex;
using GiNaC::ex_to;
using GiNaC::is_a;
using GiNaC::is_exactly_a;
using GiNaC::numeric;

namespace {

// A number of the algebra that has no finite double.
class NumberBeyondDouble : public std::domain_error {
 public:
  NumberBeyondDouble() : std::domain_error("a number beyond the largest double") {}
};

std::string number_text(double value) {
  if (!std::isfinite(value)) throw NumberBeyondDouble();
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

}  // namespace

void EvaluatorValues::add(const GiNaC::symbol& s, double value) {
  std::string name = "v";
  name += std::to_string(values_.size());
  names_[s] = name;
  values_.emplace_back(name, value);
}

const std::string* EvaluatorValues::name_of(const ex& s) const {
  const auto found = names_.find(s);
  return found != names_.end() ? &found->second : nullptr;
}

void EvaluatorVariables::add(const GiNaC::symbol& s) {
  std::string name = "u";
  name += std::to_string(list_.size());
  names_[s] = name;
  list_.push_back(name);
}

const std::string* EvaluatorVariables::name_of(const ex& s) const {
  const auto found = names_.find(s);
  return found != names_.end() ? &found->second : nullptr;
}

void FormulaWriter::write_power(const ex& base, const numeric& exponent, std::string& out) const {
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
void FormulaWriter::write_product(const ex& e, std::string& out) const {
  std::vector<std::string> numerator;
  std::vector<std::string> denominator;
  for (std::size_t i = 0; i < e.nops(); ++i) {
    const ex factor = e.op(i);
    std::string text;
    std::string p, q;
    if (is_exactly_a<numeric>(factor) && ex_to<numeric>(factor).is_rational() &&
        !ex_to<numeric>(factor).is_integer() &&
        exact_integer_text(ex_to<numeric>(factor).numer(), p) &&
        exact_integer_text(ex_to<numeric>(factor).denom(), q)) {
      if (p != "1") numerator.push_back(p);
      denominator.push_back(q);
      continue;
    }
    if (is_exactly_a<GiNaC::power>(factor) && is_integer(factor.op(1)) &&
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

// A call under the evaluator's name of its function (the algebra's own where the language has
// no such function).
void FormulaWriter::write_call(const ex& e, std::string& out) const {
  const std::string name = ex_to<GiNaC::function>(e).get_name();
  const LanguageFunction* function = find_language_function(name);
  if (function != nullptr && !function->evaluator_name.empty()) {
    out += function->evaluator_name;
  } else {
    out += name;
  }
  out += "(";
  for (std::size_t i = 0; i < e.nops(); ++i) {
    if (i > 0) out += ",";
    write_formula(e.op(i), out);
  }
  out += ")";
}

void FormulaWriter::write_formula(const ex& e, std::string& out) const {
  if (is_exactly_a<numeric>(e)) {
    const numeric n = ex_to<numeric>(e);
    if (!n.is_real()) throw std::domain_error("a value that is not a real number");
    out += real_text(n);
  } else if (is_exactly_a<GiNaC::symbol>(e)) {
    const std::string* name = values_.name_of(e);
    if (name == nullptr && variables_ != nullptr) name = variables_->name_of(e);
    out += name != nullptr ? *name : "x";
  } else if (is_exactly_a<GiNaC::constant>(e)) {
    out += number_text(ex_to<numeric>(e.evalf()).to_double());
  } else if (is_exactly_a<GiNaC::add>(e)) {
    // The terms in the order of their texts: the algebra keeps them in an order that changes
    // from run to run, and the sum must not.
    std::vector<std::string> terms(e.nops());
    for (std::size_t i = 0; i < e.nops(); ++i) write_formula(e.op(i), terms[i]);
    out += '(';
    out += joined(terms, "+");
    out += ')';
  } else if (is_exactly_a<GiNaC::mul>(e)) {
    write_product(e, out);
  } else if (is_exactly_a<GiNaC::power>(e)) {
    if (!is_exactly_a<numeric>(e.op(1))) {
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
    write_call(e, out);
  } else {
    throw std::domain_error("a value that cannot be evaluated");
  }
}

Formula FormulaWriter::compiled(const std::string& text) const {
  const auto found = compiled_.find(text);
  if (found != compiled_.end()) return found->second;
  Formula made = variables_ != nullptr ? Formula(text, values_.values(), variables_->names())
                                       : Formula(text, values_.values());
  return compiled_.emplace(text, std::move(made)).first->second;
}

Formula FormulaWriter::formula(const ex& e, int line, const std::string& what) const {
  std::string text;
  try {
    write_formula(e, text);
    return compiled(text);
  } catch (const NumberBeyondDouble& error) {
    fail_line(line, what + " is not finite: it holds " + error.what());
  } catch (const std::logic_error& error) {
    fail_line(line, "cannot evaluate " + quoted_excerpt(shown_text(e)) + ": " + error.what());
  }
}

double FormulaWriter::constant_value(const ex& e, int line, const std::string& what) const {
  const double value = formula(e, line, what).at(0.0);
  if (!std::isfinite(value)) fail_line(line, what + " is not finite");
  return value;
}

}  // namespace qiro::problem_file
