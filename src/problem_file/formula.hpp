// A formula of a problem file, compiled for evaluation in double precision: a function of the
// abscissa x, of named values and, in the linearisation of a nonlinear problem, of variables
// (the iterate's values of the unknowns), written by the problem-file reader in the evaluator's
// notation (muParser's: + - * / ^, parentheses, sqrt, and the functions of
// problem_file/function_table.hpp under their evaluator names).
//
// A formula longer than the evaluator reads in one piece is compiled in parts (its long groups,
// arguments and prefixes of long sums evaluated first, their values read by the rest), with
// the same operations in the same order.
//
// The evaluator's optimiser is off, so that every formula is evaluated with exactly the
// operations it writes, in the order it writes them: no constant is folded, no sum reordered.
//
// A copy of a formula evaluates with the compiled code of the original, which it shares: the
// formulas of one text are compiled once. An evaluation writes the abscissa and the variables
// into that code's storage, so a formula and its copies are evaluated one at a time.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qiro::problem_file {

// A name of a formula with its value (A, B, H and the constants of the file's lets).
using NamedValue = std::pair<std::string, double>;

class Formula {
 public:
  // Compiles TEXT, in which x and the names of VALUES may stand. Throws std::invalid_argument
  // for a text the evaluator cannot read (a fault of the reader that wrote it).
  Formula(const std::string& text, const std::vector<NamedValue>& values);
  // The same with the variables VARIABLES, whose values every evaluation gives in this order.
  Formula(const std::string& text, const std::vector<NamedValue>& values,
          const std::vector<std::string>& variables);
  ~Formula();
  Formula(const Formula&);
  Formula& operator=(const Formula&);
  Formula(Formula&&) noexcept;
  Formula& operator=(Formula&&) noexcept;

  // The value at the abscissa x.
  double at(double x) const;
  // The value at the abscissa x with the variables at VARIABLES (at least as many as the
  // formula was given).
  double at(double x, std::span<const double> variables) const;
  // False when the formula does not read x: its value is the same at every node.
  bool depends_on_x() const { return depends_on_x_; }
  // False when the formula reads neither x nor a variable: its value is the same everywhere.
  bool varies() const { return varies_; }
  const std::string& text() const { return text_; }

 private:
  struct Evaluator;
  std::shared_ptr<Evaluator> evaluator_;
  std::string text_;
  bool depends_on_x_ = false;
  bool varies_ = false;
};

}  // namespace qiro::problem_file
