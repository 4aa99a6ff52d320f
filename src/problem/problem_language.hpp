// The reader of problem files: equations and conditions in near-mathematical notation, read
// into the terms that the problem tables hold.
//
//   # y'' + y = 2 cos x on [A, B]
//   equation 1:  y1'' + y1 = 2*cos(x)
//   condition 1: y1(A) + y1'(A) = (2 + A)*sin(A) + (1 + A)*cos(A)
//   condition 2: y1(B) = (1 + B)*sin(B)
//
// One statement per line; '#' starts a comment, a line ending in '\' continues on the next.
// Statements: "let NAME = e" (a constant, evaluated once), "for NAME = e1..e2: statement",
// "equation e: LHS = RHS" and "condition e: LHS = RHS". Unknowns are y1, y12, y[e], with one
// prime per derivative; in a condition each takes its point, y1'(A), which must be a node.
// Names: x (equations only), A, B, N, H, R, T, pi, aux[j], the lets and the indices of the
// enclosing fors and sums; numbers in decimal and exponent forms; + - * / ^ and parentheses;
// sum(NAME = e1..e2: e); the functions sin, cos, tan, asin, acos, atan, atan2, sinh, cosh,
// tanh, exp, log, log10, sqrt, abs, pow, min, max, besselj, bessely.
//
// PROBDEF is not given MORD: the order of each unknown is its highest order in the equations,
// and their sum must be T and their largest MM; a condition takes the orders below it.
//
// The algebra is GiNaC's, exact: an equation is expanded, every term must hold at most one
// derivative of an unknown, to the first power and outside every function, and the
// coefficient of each derivative is collected exactly; numbers are read as exact rationals.
// Only the formulas that remain (coefficients in x, the right-hand side, condition weights
// and values) are evaluated in double precision, by Formula.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "problem/formula.hpp"

namespace qiro::problem_file {

inline constexpr const char* kProblemFileName = "QIRO-PROBLEM.DAT";

// What the problem file may use of the run, as PROBDEF receives it.
struct RunSizes {
  double A;
  double B;
  std::int32_t R;
  std::int32_t MM;
  std::int32_t N;
  std::int32_t T;
  std::vector<std::int32_t> MAUX;  // MAUX(j) at [j - 1]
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

// Reads the problem file TEXT for a run of the given sizes. Throws RunRejected for every
// mistake, with a message that names the file and, where it lies in one place, its line and
// column: "QIRO-PROBLEM.DAT:3:24: unknown name 'kapa'".
PosedProblem read_problem(std::string_view text, const RunSizes& sizes);

}  // namespace qiro::problem_file
