#include "problem_file/formula.hpp"

#include <muParser.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "problem_file/function_table.hpp"

namespace qiro::problem_file {

struct Formula::Evaluator {
  mu::Parser parser;
  double x = 0.0;
  std::vector<double> variables;
};

Formula::Formula(const std::string& text, const std::vector<NamedValue>& values)
    : Formula(text, values, {}) {}

Formula::Formula(const std::string& text, const std::vector<NamedValue>& values,
                 const std::vector<std::string>& variables)
    : evaluator_(std::make_unique<Evaluator>()), text_(text) {
  mu::Parser& parser = evaluator_->parser;
  try {
    parser.EnableOptimizer(false);
    for (const LanguageFunction& function : language_functions()) {
      if (function.evaluate != nullptr) {
        parser.DefineFun(std::string(function.evaluator_name), function.evaluate, false);
      }
    }
    parser.DefineVar("x", &evaluator_->x);
    evaluator_->variables.assign(variables.size(), 0.0);
    for (std::size_t v = 0; v < variables.size(); ++v) {
      parser.DefineVar(variables[v], &evaluator_->variables[v]);
    }
    for (const NamedValue& value : values) parser.DefineConst(value.first, value.second);
    parser.SetExpr(text);
    const auto used = parser.GetUsedVar();
    depends_on_x_ = used.count("x") != 0;
    varies_ = !used.empty();
  } catch (const mu::Parser::exception_type& error) {
    throw std::invalid_argument("formula " + text + ": " + error.GetMsg());
  }
}

Formula::~Formula() = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

double Formula::at(double x) const {
  evaluator_->x = x;
  try {
    return evaluator_->parser.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw std::invalid_argument("formula " + text_ + ": " + error.GetMsg());
  }
}

double Formula::at(double x, std::span<const double> variables) const {
  std::copy_n(variables.begin(), evaluator_->variables.size(), evaluator_->variables.begin());
  return at(x);
}

}  // namespace qiro::problem_file
