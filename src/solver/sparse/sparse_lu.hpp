// The direct solve of the local-rule system, by SuiteSparse's KLU: a permutation to block
// triangular form, a fill-reducing column order for each diagonal block, and a sparse LU
// factorisation of each block with partial pivoting.
#pragma once

#include <vector>

#include "solver/sparse/local_rule_system.hpp"

namespace qiro {

// Solves A*x = b for the sparse system A, b.
//   system  in   the matrix and the right-hand side
//   EPS     in   pivot threshold: the system is singular when the factorisation meets a pivot
//                of magnitude EPS or less, every row of A divided by its largest magnitude
//   x       out  (0:n-1) the solution, when the system is not singular
// Returns false when the system is singular. Throws RunTimeError F6773 when the factors do not
// fit in storage.
bool solve_sparse_system(const SparseSystem& system, double EPS, std::vector<double>& x);

}  // namespace qiro
