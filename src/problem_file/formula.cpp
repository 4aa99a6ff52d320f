#include "problem_file/formula.hpp"

#include <muParser.h>

#include <stdexcept>
#include <string>

#include "problem_file/function_table.hpp"

namespace qiro::problem_file {

struct Formula::Evaluator {
  mu::Parser parser;
  double x = 0.0;
};

Formula::Formula(const std::string& text, const std::vector<NamedValue>& values)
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
    for (const NamedValue& value : values) parser.DefineConst(value.first, value.second);
    parser.SetExpr(text);
    depends_on_x_ = parser.GetUsedVar().count("x") != 0;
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

}  // namespace qiro::problem_file
