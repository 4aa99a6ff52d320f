// The problem tables of a problem read from a problem file: what its problem definition writes,
// the same for qiro-expr's PROBDEF and for every other caller of the reader.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table.hpp"
#include "problem/probdef.hpp"
#include "problem_file/posed_problem.hpp"

namespace qiro::problem_file {

// Writes the equations and conditions of PROBLEM into the tables, at the nodes
// x(l) = l*H + A, H = (B-A)/N: for equation i, KEQ(i,j,k) = 1 and PEQ(i,j,k,l) for every term,
// FEQ(i,l) at every node; for condition c and each of its unknowns j, the code BCODE(c,j)
// (integer part 1 at the last node, else 0 with the node in BNODE(c,j)), BCOEF(c,j,d) for
// every order d, and BVAL(c). Entries it does not name are left as they are.
//   PROBLEM  in   as read_problem read it for a run of the same A, B, R, N and T
//   A, B, N  in   the interval and the number of subintervals
//   KEQ..BVAL out the tables of PROBDEF, of its bounds
// Throws RunRejected, naming the equation's line and the abscissa, for a coefficient or a
// right-hand side that is not finite at a node.
void write_problem_tables(const PosedProblem& problem, double A, double B, std::int32_t N,
                          KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
                          BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL);

// Writes the equations of PROBLEM alone, as write_problem_tables does, at the nodes X(0:N) of
// any mesh (X(0) = A, X(N) = B).
void write_problem_equations(const PosedProblem& problem, const std::vector<double>& X,
                             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ);

// Writes the first iterate of PROBLEM at the nodes X(0:N): YSOL(j,k,l) is derivative k of the
// guess of unknown j at X(l), for every unknown with a guess; the others are left as they are.
//   YSOL  in/out  (1:R, 0:MM, 0:N)
// Throws RunRejected, naming the guess and the abscissa, for a value that is not finite.
void write_guesses(const PosedProblem& problem, const std::vector<double>& X,
                   Table<double, 3>& YSOL);

// Writes the linearisation of PROBLEM's nonlinear form at the iterate YSOL at the nodes
// X(0:NX) (problem/linearisation.hpp): for equation i, KEQ(i,j,k) = 1 for every derivative
// it holds, PEQ(i,j,k,l) its partial derivative and FEQ(i,l) minus its residual at X(l); for
// condition c, the code, node and partial derivatives of every term and BVAL(c) minus its
// residual. A condition's point, node s of the grid the problem was read for (x = s*H + A),
// is the node of X at that abscissa.
//   PROBLEM  in   as read_problem read it, nonlinear
//   A, H     in   the grid it was read for: x(s) = s*H + A
//   X        in   (0:NX) the abscissas of the nodes of YSOL, holding every point of a condition
//   YSOL     in   (1:R, 0:MM, 0:NX) the iterate
//   KEQ..BVAL out the tables of PROBDEF on NX subintervals
// Throws RunRejected, naming the line and the abscissa, for a value that is not finite.
void write_linearisation(const PosedProblem& problem, double A, double H,
                         const std::vector<double>& X, const Table<double, 3>& YSOL,
                         KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
                         BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL);

// The abscissas of N equal subintervals as a problem file's tables take them: X(l) = l*H + A.
std::vector<double> equal_nodes(double A, double B, std::int32_t N);

}  // namespace qiro::problem_file
