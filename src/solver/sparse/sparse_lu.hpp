// The direct solve of the local-rule system, by SuiteSparse's KLU: a permutation to block
// triangular form, a fill-reducing column order for each diagonal block (column_ordering.hpp),
// and a sparse LU factorisation of each block with partial pivoting.
#pragma once

#include <vector>

#include "solver/sparse/column_ordering.hpp"
#include "solver/sparse/local_rule_system.hpp"

namespace qiro {

// Solves A*x = b for the sparse system A, b.
//   system    in   the matrix and the right-hand side
//   EPS       in   pivot threshold: the system is singular when the factorisation meets a
//                  pivot of magnitude EPS or less, every row of A divided by its largest
//                  magnitude
//   ordering  in   the column order of the diagonal blocks; it changes the fill of the
//                  factors and the rounding of the solution, not whether the system is
//                  singular (every pivot is the largest magnitude left in its column)
//   x         out  (0:n-1) the solution, when the system is not singular
// Returns false when the system is singular. Throws RunTimeError F6773 when the order or the
// factors do not fit in storage.
bool solve_sparse_system(const SparseSystem& system, double EPS, ColumnOrdering ordering,
                         std::vector<double>& x);

// The same, with the column order that choose_column_ordering gives for the system.
bool solve_sparse_system(const SparseSystem& system, double EPS, std::vector<double>& x);

}  // namespace qiro
