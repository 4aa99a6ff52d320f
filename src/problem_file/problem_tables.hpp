// The problem tables of a problem read from a problem file: what its problem definition writes,
// the same for qiro-expr's PROBDEF and for every other caller of the reader.
#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace qiro::problem_file
