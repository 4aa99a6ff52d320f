// The functions of the problem-file language, listed once: the parser reads a call by the
// table, the algebra builds the call as the table says, and the formula writer and the
// evaluator write and compute it as the table says.
#pragma once

#include <ginac/ginac.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qiro::problem_file {

struct LanguageFunction {
  std::string_view name;  // as a problem file calls it
  std::size_t arity;
  // The call in the algebra, from its arguments.
  GiNaC::ex (*build)(const std::vector<GiNaC::ex>& arguments);
  // The name of the call in the evaluator's formulas; empty where the algebra writes it as an
  // operator (pow as ^, sqrt as a power 1/2, which the writer shows as sqrt).
  std::string_view evaluator_name;
  // How the evaluator computes a call of two arguments; null where the evaluator's own
  // function of that name computes it.
  double (*evaluate)(double, double);
};

// Every function of the language, by name.
std::span<const LanguageFunction> language_functions();

// The function named NAME, null when the language has none.
const LanguageFunction* find_language_function(std::string_view name);

}  // namespace qiro::problem_file
