// The solves with the upper factor that LINSOL leaves in C1: its own back substitution and the
// solves of the condition estimate. C1 then holds the pivot p(i) at C1(i,i) and, below the
// diagonal, the normalised pivot rows transposed: U(i,j)/p(i) at C1(j,i), j > i, so that row i
// of the factor is read down column i (entry (i,j) at a[j + i*nt], counted from 0).
#pragma once

#include "kernels/kernels.hpp"

namespace qiro::upper_solves {

// One vector of a back substitution and the diagonal it is solved with: LINSOL's right-hand
// sides with the unit diagonal of the normalised rows (their entry i starts from x(i)), the
// condition estimate's vectors with the pivots (entry i starts from x(i)/p(i)).
struct UpperVector {
  double* x;
  bool pivot_diagonal;
};

// Back substitution of every vector: for i = nt-1 down to 0, x(i) starts as its diagonal
// says and becomes x(i) - C1(j,i)*x(j) for j = i+1..nt-1 in ascending order. Each sum is a
// chain of dependent subtractions that no thread can share, each waiting for the one below:
// the vectors are shared out among the threads of a team (one each, when there are as many
// threads), and those of one thread advance side by side in one pass over the rows.
//   NT       in      order of the factor
//   A        in      (NT, NT) column-major, as LINSOL left C1
//   VECTORS  in/out  (COUNT) the vectors; each X (NT) holds the right-hand side on entry and
//                    the solution on return
//   COUNT    in      number of vectors
void substitute_back(Index nt, const double* a, const UpperVector* vectors, Index count);

// Solves transpose(U)*v = x in place, U(i,i) = p(i): for i = 0..nt-1 in ascending order,
// v(i) := v(i)/p(i), and then with pv = p(i)*v(i) every v(j), j > i, becomes
// v(j) - C1(j,i)*pv, a row of the factor at a time in vector registers. The rows go in blocks:
// one thread solves a block's own unknowns, then the team takes the block's rows out of the
// unknowns below it, each thread its share of them, and meets before the next block. Every
// v(j) receives the same operations in the same order on any number of threads.
//   NT  in      order of the factor
//   A   in      (NT, NT) column-major, as LINSOL left C1
//   V   in/out  (NT) the right-hand side on entry, the solution on return
void solve_transposed(Index nt, const double* a, double* v);

}  // namespace qiro::upper_solves
