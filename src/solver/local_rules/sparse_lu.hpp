// The direct solve of the local-rule system by sparse LU with partial pivoting, each row first
// divided by its largest magnitude, through one of two SuiteSparse factorisations:
//
//   left-looking  (KLU)      a permutation to block triangular form, a COLAMD column order
//                            for each block, then one column of L and U at a time, with
//                            scalar sparse updates. Fastest where the system is a chain of
//                            small node blocks (few unknowns per node, as the built-in
//                            problem's six): its factors stay within a narrow band, and the
//                            work per column is too small for anything but scalar loops.
//   multifrontal  (UMFPACK)  a column order from AMD/COLAMD, or METIS nested dissection of
//                            A^T*A where that order fills much, then elimination in dense
//                            frontal matrices, whose updates are BLAS-3 products. Fastest
//                            where many unknowns at each node are coupled among themselves (a
//                            chain of cells: a two-dimensional grid, unknowns by nodes, whose
//                            fronts span hundreds of columns).
//
// Measured on chains of R cells (2R unknowns per node) at N = 1000: the two are even at 32
// unknowns per node, the multifrontal solve is 1.2 times faster at 40, 4 times at 200
// (README, --sparse).
#pragma once

#include <vector>

#include "solver/local_rules/local_rule_system.hpp"

namespace qiro {

enum class SparseFactorisation { kLeftLooking, kMultifrontal };

// The factorisation for SYSTEM: multifrontal from 40 unknowns per node, left-looking below.
SparseFactorisation choose_factorisation(const SparseSystem& system);

// Solves A*x = b for the sparse system A, b.
//   system         in   the matrix and the right-hand side
//   EPS            in   pivot threshold: the system is singular when the factorisation meets
//                       a pivot of magnitude EPS or less, every row of A divided by its
//                       largest magnitude
//   factorisation  in   which LU; it changes the column order, the fill of the factors and
//                       the rounding of the solution, not whether the system is singular
//                       (every pivot is the largest magnitude left in its column)
//   x              out  (0:n-1) the solution, when the system is not singular
//   condition      out  when the system is not singular, the solver's estimate of the 1-norm
//                       condition number: the left-looking solve's klu_condest (Hager's
//                       method on the factors); the multifrontal solve's reciprocal of
//                       UMFPACK's RCOND, the smallest pivot magnitude over the largest
// Returns false when the system is singular. Throws RunTimeError F6773 when the order or the
// factors do not fit in storage.
bool solve_sparse_system(const SparseSystem& system, double EPS,
                         SparseFactorisation factorisation, std::vector<double>& x,
                         double& condition);

// The same, with the factorisation that choose_factorisation gives for the system.
bool solve_sparse_system(const SparseSystem& system, double EPS, std::vector<double>& x,
                         double& condition);

}  // namespace qiro
