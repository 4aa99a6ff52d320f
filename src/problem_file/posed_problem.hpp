// What the problem-file reader makes of a problem file: the terms of the equations and the
// conditions, in the form the problem tables hold them, or, for a nonlinear problem, their
// residuals and exact partial derivatives; the guesses and the continuation; and the sizes of
// the run it reads for.
#pragma once

#include <ginac/ginac.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "problem_file/formula.hpp"

namespace qiro::problem_file {

// What the problem file may use of the run, as PROBDEF receives it.
struct RunSizes {
  double A;
  double B;
  std::int32_t R;
  std::int32_t MM;
  std::int32_t N;
  std::int32_t T;
  std::vector<std::int32_t> MAUX;  // MAUX(j) at [j - 1]
  // False while the orders are derived from the equations (derive_orders): R and T are then
  // not known, and a file that names them cannot be read.
  bool counts_given = true;
  // When given, the let of this name takes this exact value instead of its own: one step of
  // a continuation.
  std::optional<std::pair<std::string, GiNaC::ex>> let_value;
};

// Whether a text read for S poses what it poses for T: the same bits of A and B, the same
// counts and MAUX, and no let given a value of a step.
bool same_reading_sizes(const RunSizes& s, const RunSizes& t);

// Derivative k of unknown j in an equation, with its coefficient.
struct EquationTerm {
  std::int32_t j;
  std::int32_t k;
  Formula coefficient;
};

// Equation i: the sum of its terms equals right_side. Line is where the statement starts.
struct Equation {
  std::vector<EquationTerm> terms;
  Formula right_side;
  int line;
};

// The terms of one unknown j in a condition, all at node s (0 is A, N is B): the weight of
// each order d, orders ascending.
struct ConditionOrder {
  std::int32_t d;
  double weight;
};
struct ConditionUnknown {
  std::int32_t j;
  std::int32_t s;
  std::vector<ConditionOrder> orders;
};

// Condition c: the weighted point values of its unknowns (ascending j) add up to value.
struct Condition {
  std::vector<ConditionUnknown> unknowns;
  double value;
};

// The partial derivative of a residual with respect to derivative k of unknown j (at node s,
// in a condition).
struct Partial {
  std::int32_t j;
  std::int32_t k;
  std::int32_t s;
  Formula derivative;
};

// A nonlinear equation F(x, y) = 0, its formulas in x and the variables of
// NonlinearForm::equation_variables.
struct NonlinearEquation {
  Formula residual;
  std::vector<Partial> partials;  // by (j, k) ascending
  int line;
};

// A nonlinear condition G(y at points) = 0, its formulas in the variables of
// NonlinearForm::condition_variables; the partials by (j, k) ascending, one node per unknown.
struct NonlinearCondition {
  Formula residual;
  std::vector<Partial> partials;
  int line;
};

// The linearisation of a nonlinear problem: equation i at equations[i - 1], condition c at
// conditions[c - 1]; the variables of their formulas, in order: derivative k of unknown j at
// the node of the evaluation; derivative k of unknown j at node s.
struct NonlinearForm {
  std::vector<NonlinearEquation> equations;
  std::vector<NonlinearCondition> conditions;
  std::vector<std::pair<std::int32_t, std::int32_t>> equation_variables;  // (j, k)
  std::vector<Partial> condition_variables;  // (j, k, s); their formulas unused
};

// The first iterate of unknown j: derivative k at x for k = 0..MORD(j).
struct Guess {
  std::int32_t j;
  std::vector<Formula> derivatives;
};

// "continue NAME from FIRST to LAST in STEPS steps": the let NAME takes the values
// FIRST + (LAST - FIRST)*s/STEPS, s = 0..STEPS, in turn.
struct Continuation {
  std::string name;
  GiNaC::ex first;
  GiNaC::ex last;
  std::int32_t steps;
};

struct PosedProblem {
  std::vector<Equation> equations;    // equation i at [i - 1]; of a linear problem only
  std::vector<Condition> conditions;  // condition c at [c - 1]; of a linear problem only
  std::optional<NonlinearForm> nonlinear;  // of a nonlinear problem only
  std::vector<Guess> guesses;              // of the unknowns that have one
  std::optional<Continuation> continuation;
  // The highest order of unknown j in the equations at [j - 1].
  std::vector<std::int32_t> MORD;
};

// The condition code of the orders of one unknown (ascending, at most five, each 0..7): integer
// part 1 for the last node, else 0; the orders as digits, padded with eights to eight digits.
double condition_code(bool at_last_node, const std::vector<ConditionOrder>& orders);

}  // namespace qiro::problem_file
