// The discretisation kernels: the integration matrix, its products with a square table and
// with node vectors, and the dense linear solver. Pure routines over tables the caller owns;
// they allocate nothing that outlives a call and keep no state between calls.
//
// Every sum starts from 0.0 and runs over its full index range in ascending order, each
// product rounded before it is added: the results are bit-identical to the plain loops.
#pragma once

#include <cstdint>

#include "base/table.hpp"

namespace qiro {

using Matrix = Table<double, 2>;
using NodeVector = Table<double, 1>;

// Builds the integration matrix: row l holds the weights of the integral from A to x(l) of the
// function whose node values are weighted.
//   N     in   number of subintervals; nodes 0..N
//   H     in   node spacing (B-A)/N
//   MDL   in   1: cumulative trapezoidal rule; 2: composite cubic rule (N >= 3);
//              below 1: no weights, AINT all zero
//   AINT  out  (0:N, 0:N) integration matrix
void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT);

// Replaces X by X*AINT, in place.
//   N     in      nodes 0..N
//   X     in/out  (0:N, 0:N)
//   AINT  in      (0:N, 0:N)
//   W     work    (0:N)
void RMULT(const std::int32_t& N, Matrix& X, const Matrix& AINT, NodeVector& W);

// Replaces V by transpose(AINT)*V: V(i) becomes the sum over j of AINT(j,i)*V(j).
//   N     in      nodes 0..N
//   V     in/out  (0:N)
//   AINT  in      (0:N, 0:N)
//   W     work    (0:N); holds a copy of the new V on return
void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, NodeVector& W);

// Replaces V by AINT*V: V(i) becomes the integral from A to x(i) of the function whose node
// values V held.
//   N     in      nodes 0..N
//   AINT  in      (0:N, 0:N)
//   V     in/out  (0:N)
//   W     work    (0:N); holds a copy of the new V on return
void VMULT(const std::int32_t& N, const Matrix& AINT, NodeVector& V, NodeVector& W);

// Solves C1*y = RHS by Gaussian elimination with partial pivoting and back substitution.
//   NT    in      order of the system
//   NRHS  in      number of right-hand sides
//   C1    in/out  (1:NT, 1:NT) the matrix; destroyed
//   RHS   in/out  (1:NT, 1:NRHS) right-hand sides; the solutions on return when KWJ = 0
//   EPS   in      pivot threshold: a pivot of magnitude EPS or less fails
//   KWJ   out     0: solved; 1: a pivot failed the threshold (C1 and RHS hold partial work)
void LINSOL(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
            const double& EPS, std::int32_t& KWJ);

}  // namespace qiro
