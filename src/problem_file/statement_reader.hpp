// The reader of a problem file's statements: the state that read_problem builds statement by
// statement, shared by the units that read each part of it (problem_reader.cpp: the run and the
// linear statements; nonlinear_statements.cpp: guess, parameter, continue and the nonlinear
// form; problem_checks.cpp: the checks after the last statement). Only those units include it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "problem_file/expression_parser.hpp"
#include "problem_file/formula_writer.hpp"
#include "problem_file/lexer.hpp"
#include "problem_file/linear_form.hpp"
#include "problem_file/posed_problem.hpp"
#include "problem_file/scope.hpp"

namespace qiro::problem_file::reading {

using GiNaC::ex;

// Where condition c takes order d of unknown j, for the checks after the last statement.
struct ConditionOrderUse {
  std::int32_t c;
  OrderUse use;
};

// The opening that an equation and a condition share: "NUMBER: LHS = RHS", read to the end.
struct Sides {
  std::int32_t number;
  ex difference;  // LHS - RHS, expanded
};

// An equation or a condition as it was read: LHS - RHS expanded, where its statement starts.
struct Residual {
  ex difference;
  int line;
};

// The statements of a problem file, read one by one into the problem they pose.
class ProblemReader {
 public:
  explicit ProblemReader(const RunSizes& sizes);
  PosedProblem read(std::string_view text);
  std::vector<std::int32_t> derive_orders(std::string_view text);

 private:
  void read_statements(std::string_view text);
  void statement(TokenStream& in, bool in_for);
  void let_statement(TokenStream& in);
  void for_statement(TokenStream& in);
  void equation_statement(TokenStream& in, int line);
  void condition_statement(TokenStream& in, int line);
  void guess_statement(TokenStream& in, int line);
  void parameter_statement(TokenStream& in, int line);
  void continue_statement(TokenStream& in, int line);
  void add_equation(std::int32_t i, const ex& difference, const SymbolSet& unknowns, int line);
  void add_parameter_equations();
  NonlinearForm nonlinear_form() const;
  NonlinearCondition nonlinear_condition(std::int32_t c, const FormulaWriter& writer) const;
  ex partial(const ex& e, const GiNaC::symbol& s, int line, const std::string& what) const;
  std::vector<Guess> guesses() const;
  Sides sides(ExpressionParser& parser, TokenStream& in, const char* what, std::int32_t count,
              Place place, std::vector<int>& lines, int line);
  std::int32_t statement_number(ExpressionParser& parser, TokenStream& in, const char* what,
                                std::int32_t count);
  ConditionUnknown& unknown_of(Condition& condition, const PointKey& key, int line,
                               const std::string& what) const;
  void check_complete() const;
  void check_derived_orders() const;
  void check_orders() const;
  ExpressionParser parser_for(TokenStream& in) {
    return ExpressionParser(in, scope_, writer_, sizes_, H_);
  }

  const RunSizes& sizes_;
  const double H_;
  Scope scope_;
  const FormulaWriter writer_;

  std::vector<std::optional<Equation>> equations_;    // equation i at [i - 1]
  std::vector<std::optional<Condition>> conditions_;  // condition c at [c - 1]
  std::vector<int> equation_lines_;                   // where each is given, 0: not yet
  std::vector<int> condition_lines_;
  std::vector<std::int32_t> highest_order_;  // of each unknown in the equations, -1: none
  std::vector<ConditionOrderUse> condition_orders_;
  int for_depth_ = 0;  // the fors around the statement being read

  // Every equation and condition as read, for a problem that is not linear.
  std::vector<Residual> equation_residuals_;
  std::vector<Residual> condition_residuals_;
  bool linear_ = true;
  std::vector<std::string> parameters_;        // in the order given: unknowns R-P+1..R
  std::int32_t parameter_count_ = 0;           // P, the parameter statements of the file
  std::map<std::int32_t, std::pair<ex, int>> guesses_;  // of unknown j, and its line
  std::set<std::string> lets_;
  std::optional<Continuation> continuation_;
  int continuation_line_ = 0;
};

}  // namespace qiro::problem_file::reading
