/*
 * Evaluates a formula in x, given as text, through muParser. The constructor binds x and the named
 * constants, then parses; at() stores its argument in the bound variable and evaluates. Parser
 * errors leave both as std::invalid_argument naming the formula.
 */
#include "problem/formula.hpp"

#include <muParser.h>

#include <cmath>
#include <stdexcept>

namespace qiro::problem_file {

namespace {

// The cylinder functions of the standard library, NaN outside their domain (nu and x not
// negative; x positive for the second kind), where the library would throw.
double bessel_j(double nu, double x) {
  return nu >= 0 && x >= 0 ? std::cyl_bessel_j(nu, x) : std::nan("");
}
double bessel_y(double nu, double x) {
  return nu >= 0 && x > 0 ? std::cyl_neumann(nu, x) : std::nan("");
}
double arc_tangent2(double y, double x) { return std::atan2(y, x); }

}  // namespace

// The parser holds the address of x, so both stay together on the heap, where moving a Formula
// leaves that address valid.
struct Formula::Evaluator {
  mu::Parser parser;
  double x = 0.0;
};

Formula::Formula(const std::string& text, const std::vector<NamedValue>& values)
    : evaluator_(std::make_unique<Evaluator>()), text_(text) {
  mu::Parser& parser = evaluator_->parser;
  try {
    parser.EnableOptimizer(false);
    parser.DefineFun("besselj", bessel_j, false);
    parser.DefineFun("bessely", bessel_y, false);
    parser.DefineFun("atan2", arc_tangent2, false);
    parser.DefineVar("x", &evaluator_->x);
    for (const NamedValue& value : values) parser.DefineConst(value.first, value.second);
    parser.SetExpr(text);
    // Asking for the used variables parses the text, so a syntax error throws here, not at the
    // first at().
    depends_on_x_ = parser.GetUsedVar().count("x") != 0;
  } catch (const mu::Parser::exception_type& error) {
    throw std::invalid_argument("formula " + text + ": " + error.GetMsg());
  }
}

// Defaulted here because unique_ptr needs Evaluator complete to delete it.
Formula::~Formula() = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

// Writes the shared x although const, so one Formula serves one thread at a time.
double Formula::at(double x) const {
  evaluator_->x = x;
  try {
    return evaluator_->parser.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw std::invalid_argument("formula " + text_ + ": " + error.GetMsg());
  }
}

}  // namespace qiro::problem_file
