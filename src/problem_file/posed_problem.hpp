// What the problem-file reader makes of a problem file: the terms of the equations and the
// conditions, in the form the problem tables hold them, and the sizes of the run it reads for.
#pragma once

#include <cstdint>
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
};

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

struct PosedProblem {
  std::vector<Equation> equations;    // equation i at [i - 1]
  std::vector<Condition> conditions;  // condition c at [c - 1]
};

// The condition code of the orders of one unknown (ascending, at most five, each 0..7): integer
// part 1 for the last node, else 0; the orders as digits, padded with eights to eight digits.
double condition_code(bool at_last_node, const std::vector<ConditionOrder>& orders);

}  // namespace qiro::problem_file
