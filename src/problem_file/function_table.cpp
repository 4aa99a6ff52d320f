#include "problem_file/function_table.hpp"

#include <cmath>
#include <iterator>

namespace qiro::problem_file {

// The functions of the language that GiNaC does not define. They stay unevaluated in the
// algebra and are evaluated by Formula.
namespace language_functions_in_algebra {
DECLARE_FUNCTION_2P(besselj)
DECLARE_FUNCTION_2P(bessely)
DECLARE_FUNCTION_2P(min)
DECLARE_FUNCTION_2P(max)
DECLARE_FUNCTION_1P(log10)

namespace {

bool exact_numbers(const GiNaC::ex& a, const GiNaC::ex& b) {
  return GiNaC::is_exactly_a<GiNaC::numeric>(a) && GiNaC::ex_to<GiNaC::numeric>(a).is_rational() &&
         GiNaC::is_exactly_a<GiNaC::numeric>(b) && GiNaC::ex_to<GiNaC::numeric>(b).is_rational();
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
}  // namespace language_functions_in_algebra

namespace {

namespace own = language_functions_in_algebra;
using GiNaC::ex;
using Arguments = std::vector<ex>;

// The cylinder functions of the standard library, NaN outside their domain (nu and x not
// negative; x positive for the second kind), where the library would throw.
double bessel_j(double nu, double x) {
  return nu >= 0 && x >= 0 ? std::cyl_bessel_j(nu, x) : std::nan("");
}
double bessel_y(double nu, double x) {
  return nu >= 0 && x > 0 ? std::cyl_neumann(nu, x) : std::nan("");
}
double arc_tangent2(double y, double x) { return std::atan2(y, x); }

// In the order of their names, as find_language_function searches them.
const LanguageFunction kFunctions[] = {
    {"abs", 1, [](const Arguments& a) -> ex { return GiNaC::abs(a[0]); }, "abs", nullptr},
    {"acos", 1, [](const Arguments& a) -> ex { return GiNaC::acos(a[0]); }, "acos", nullptr},
    {"asin", 1, [](const Arguments& a) -> ex { return GiNaC::asin(a[0]); }, "asin", nullptr},
    {"atan", 1, [](const Arguments& a) -> ex { return GiNaC::atan(a[0]); }, "atan", nullptr},
    {"atan2", 2, [](const Arguments& a) -> ex { return GiNaC::atan2(a[0], a[1]); }, "atan2",
     arc_tangent2},
    {"besselj", 2, [](const Arguments& a) -> ex { return own::besselj(a[0], a[1]); }, "besselj",
     bessel_j},
    {"bessely", 2, [](const Arguments& a) -> ex { return own::bessely(a[0], a[1]); }, "bessely",
     bessel_y},
    {"cos", 1, [](const Arguments& a) -> ex { return GiNaC::cos(a[0]); }, "cos", nullptr},
    {"cosh", 1, [](const Arguments& a) -> ex { return GiNaC::cosh(a[0]); }, "cosh", nullptr},
    {"exp", 1, [](const Arguments& a) -> ex { return GiNaC::exp(a[0]); }, "exp", nullptr},
    {"log", 1, [](const Arguments& a) -> ex { return GiNaC::log(a[0]); }, "ln", nullptr},
    {"log10", 1, [](const Arguments& a) -> ex { return own::log10(a[0]); }, "log10", nullptr},
    {"max", 2, [](const Arguments& a) -> ex { return own::max(a[0], a[1]); }, "max", nullptr},
    {"min", 2, [](const Arguments& a) -> ex { return own::min(a[0], a[1]); }, "min", nullptr},
    {"pow", 2, [](const Arguments& a) -> ex { return GiNaC::pow(a[0], a[1]); }, "", nullptr},
    {"sin", 1, [](const Arguments& a) -> ex { return GiNaC::sin(a[0]); }, "sin", nullptr},
    {"sinh", 1, [](const Arguments& a) -> ex { return GiNaC::sinh(a[0]); }, "sinh", nullptr},
    {"sqrt", 1, [](const Arguments& a) -> ex { return GiNaC::sqrt(a[0]); }, "", nullptr},
    {"tan", 1, [](const Arguments& a) -> ex { return GiNaC::tan(a[0]); }, "tan", nullptr},
    {"tanh", 1, [](const Arguments& a) -> ex { return GiNaC::tanh(a[0]); }, "tanh", nullptr},
};

}  // namespace

std::span<const LanguageFunction> language_functions() { return kFunctions; }

const LanguageFunction* find_language_function(std::string_view name) {
  for (const LanguageFunction& function : kFunctions) {
    if (function.name == name) return &function;
  }
  return nullptr;
}

}  // namespace qiro::problem_file
