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
// sum(NAME = e1..e2: e); the functions of problem_file/function_table.hpp.
//
// PROBDEF is not given MORD: the order of each unknown is its highest order in the equations,
// and their sum must be T and their largest MM; a condition takes the orders below it.
//
// The algebra is GiNaC's, exact: an equation is expanded, every term must hold at most one
// derivative of an unknown, to the first power and outside every function, and the
// coefficient of each derivative is collected exactly; numbers are read as exact rationals.
// Only the formulas that remain (coefficients in x, the right-hand side, condition weights
// and values) are evaluated in double precision, by Formula.
//
// The stages: lexer.hpp (statements, tokens, positions), scope.hpp (the names in scope),
// expression_parser.hpp (the grammar of expressions), linear_form.hpp (coefficients and
// right-hand side), formula_writer.hpp (the evaluator's formulas), function_table.hpp (the
// functions); this unit reads the statements and checks the problem they pose as a whole.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "problem_file/lexer.hpp"
#include "problem_file/posed_problem.hpp"

namespace qiro::problem_file {

// Reads the problem file TEXT for a run of the given sizes. Throws RunRejected for every
// mistake, with a message that names the file and, where it lies in one place, its line and
// column: "QIRO-PROBLEM.DAT:3:24: unknown name 'kapa'".
//   TEXT   in  the bytes of the problem file
//   SIZES  in  A, B, R, MM, N, T and MAUX of the run
// Returns equation i at equations[i - 1] (i = 1..R) and condition c at conditions[c - 1]
// (c = 1..T).
PosedProblem read_problem(std::string_view text, const RunSizes& sizes);

// The orders of the unknowns that the equations of TEXT pose, for a caller that has no input
// file: R is the number of the last equation, MORD(j) the highest order of unknown j in the
// equations (0 where it has none). The file may not name R or T, which the orders give.
// Throws RunRejected as read_problem does, and for an equation missing below the last.
//   TEXT   in  the bytes of the problem file
//   SIZES  in  A, B, N and MAUX (up to 100 values, the rest 0) of the run; R, MM and T are
//              not read
// Returns MORD(j) at [j - 1].
std::vector<std::int32_t> derive_orders(std::string_view text, const RunSizes& sizes);

}  // namespace qiro::problem_file
