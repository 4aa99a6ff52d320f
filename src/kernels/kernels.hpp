// The discretisation kernels: the integration matrix, its products with a square table and
// with node vectors, and the dense linear solver. Pure routines over tables the caller owns;
// they allocate nothing that outlives a call and keep no state between calls. Each routine's
// argument block below is the one description of what it does; the sources say how.
//
// Every sum starts from 0.0 and runs over its full index range in ascending order, each
// product rounded before it is added (no fused multiply-add): the results are bit for bit
// those of the plain loops, for every thread count and on every vector path.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/table.hpp"

namespace qiro {

using Matrix = Table<double, 2>;
using NodeVector = Table<double, 1>;

// Positions and extents inside the kernels: 64 bits, so that products such as NT*NT cannot
// overflow.
using Index = std::int64_t;

// Builds the integration matrix for the nodes x(l) = A + l*H, l = 0..N: row l holds the
// weights of the integral from A to x(l),
//     integral from A to x(l) of f(x) dx  ~  sum over p = 0..N of AINT(l,p)*f(x(p)).
// Row l is the sum of the local rules of subintervals 1..l (integration_rules.hpp); every
// element is an exact weight c(l,p) times one scale s, rounded once: AINT(l,p) = c(l,p)*s.
//   N     in   number of subintervals; nodes 0..N. N >= 0.
//   H     in   node spacing (B-A)/N, of either sign.
//   MDL   in   the rule:
//                1  cumulative trapezoidal rule, s = H: row l >= 1 is (1/2, 1, ..., 1, 1/2)*H
//                   in columns 0..l; exact for linear functions; AINT is lower triangular.
//                2  composite cubic rule, s = H/24 (one division), for N >= 3: exact for
//                   cubics; rows 1 and 3..N-1 also weight nodes past l (row 1 nodes 2 and 3,
//                   row l >= 3 node l+1); row N is symmetric.
//              Any other value (below 1 or above 2), and 2 with N < 3 (the cubic rule needs
//              four nodes), places no weights: AINT is all +0.0 on return.
//   AINT  out  (0:N, 0:N) column-major, created by the caller. Contents on entry ignored;
//              every element written on return, row 0 zero; nothing outside it is written.
void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT);

// Replaces X by X*AINT, in place: X(i,k) becomes the sum over l = 0..N of X(i,l)*AINT(l,k),
// from 0.0 in ascending l.
//   N     in      nodes 0..N. N >= 0.
//   X     in/out  (0:N, 0:N). On entry the left factor; on return the product.
//   AINT  in      (0:N, 0:N) the right factor; unchanged. Must not share storage with X.
//   W     work    (0:N). Contents on entry ignored; on return row N of the new X (the row
//                 that the plain loops write last).
void RMULT(const std::int32_t& N, Matrix& X, const Matrix& AINT, NodeVector& W);

// Forms P = X*AINT beside X: P(i,k) becomes the sum over l = 0..N of X(i,l)*AINT(l,k), from
// 0.0 in ascending l, bit for bit what RMULT leaves in X.
//   N     in   nodes 0..N. N >= 0.
//   X     in   (0:N, 0:N) the left factor; unchanged. May be AINT itself.
//   AINT  in   (0:N, 0:N) the right factor; unchanged.
//   P     out  (0:N, 0:N) the product, created by the caller; contents on entry ignored. Must
//              not share storage with X or AINT.
//   W     work (0:N). Contents on entry ignored; on return row N of P.
void RMULT(const std::int32_t& N, const Matrix& X, const Matrix& AINT, Matrix& P, NodeVector& W);

// Receives a block of a product that RMULT hands out: rows ROW0..ROW0+ROWS-1 and columns
// COL0..COL0+COLS-1 of P, entry (r,c) at BLOCK[r + c*LD], valid during the call only.
using ProductSink = std::function<void(Index row0, Index rows, Index col0, Index cols,
                                       const double* block, Index ld)>;

// Forms P = X*AINT as RMULT does, bit for bit, and stores none of it: every entry of P is handed
// to SINK once, in blocks of whole columns or of whole rows, by the threads that form them
// (several blocks at the same time; no two share an entry), so that a caller that only adds P
// into a table of its own needs no storage for it.
//   N     in   nodes 0..N. N >= 0.
//   X     in   (0:N, 0:N) the left factor; unchanged. May be AINT itself.
//   AINT  in   (0:N, 0:N) the right factor; unchanged.
//   SINK  in   receives the blocks; it must not write X or AINT.
void RMULT(const std::int32_t& N, const Matrix& X, const Matrix& AINT, const ProductSink& SINK);

// Replaces V by transpose(AINT)*V: V(i) becomes the sum over j = 0..N of AINT(j,i)*V(j), from
// 0.0 in ascending j. With V = e(l) it gives row l of AINT; again, row l of AINT*AINT.
//   N     in      nodes 0..N. N >= 0.
//   V     in/out  (0:N). On entry the vector; on return the product.
//   AINT  in      (0:N, 0:N) the matrix; unchanged.
//   W     work    (0:N). Contents on entry ignored; on return a copy of the new V. Must not
//                 share storage with V.
void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, NodeVector& W);

// Replaces V by AINT*V: V(i) becomes the sum over j = 0..N of AINT(i,j)*V(j), from 0.0 in
// ascending j, the integral from A to x(i) of the function whose node values V held.
//   N     in      nodes 0..N. N >= 0.
//   AINT  in      (0:N, 0:N) the matrix; unchanged.
//   V     in/out  (0:N). On entry the node values; on return the product.
//   W     work    (0:N). Contents on entry ignored; on return a copy of the new V. Must not
//                 share storage with V.
void VMULT(const std::int32_t& N, const Matrix& AINT, NodeVector& V, NodeVector& W);

// The rows of one column of AINT that may hold a non-zero entry: every entry outside
// first..last is +0.0 or -0.0 (first > last when the whole column is).
struct ColumnSpan {
  std::int32_t first;
  std::int32_t last;
};

// What one pass over AINT finds, for the products that leave out its zero entries.
struct AintPattern {
  std::vector<ColumnSpan> columns;  // (0:N) the span of every column
  bool finite = true;               // every entry is finite
  bool negative_zero = false;       // some entry is -0.0
};

// Scans AINT once, its columns shared out among threads.
//   N     in   nodes 0..N. N >= 0.
//   AINT  in   (0:N, 0:N) the matrix; unchanged.
// Returns the pattern of AINT; a NaN counts as non-zero.
AintPattern scan_AINT(const std::int32_t& N, const Matrix& AINT);

// INTMAT, and in the same pass scan_AINT of the matrix it builds: each column is scanned as
// soon as it is written.
//   N, H, MDL, AINT  as for INTMAT
//   PATTERN          out  scan_AINT(N, AINT) of the new AINT
void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT,
            AintPattern& PATTERN);

// TVMULT, bit for bit, leaving out the terms of AINT's zero entries where that is exact: when
// every entry of V is finite, the sum of column i runs over the span of that column in PATTERN
// (with those of the columns formed beside it); each term left out is a zero times a finite
// value, which changes nothing in a sum that starts at +0.0.
//   N, V, AINT, W  as for TVMULT
//   PATTERN        in  scan_AINT of AINT
void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, const AintPattern& PATTERN,
            NodeVector& W);

// VMULT on COUNT vectors at once, bit for bit VMULT on each: V(i,c) becomes the sum over
// j = 0..N of AINT(i,j)*V(j,c), from 0.0 in ascending j, for c = 1..COUNT, in one pass over
// AINT whose row blocks are shared out among threads. When every entry of those columns of V
// is finite, the terms of the entries of AINT outside the spans of PATTERN are left out: each
// is a zero times a finite value, and adding it to a sum that starts at +0.0 (and so is never
// -0.0) changes nothing.
//   N        in      nodes 0..N. N >= 0.
//   AINT     in      (0:N, 0:N) the matrix; unchanged.
//   PATTERN  in      scan_AINT of AINT
//   COUNT    in      number of vectors, 0..the columns of V
//   V        in/out  (0:N, 1:..) column-major; columns 1..COUNT replaced by their products
//   W        work    (0:N, 1:..) at least COUNT columns; must not share storage with V
void VMULT_columns(const std::int32_t& N, const Matrix& AINT, const AintPattern& pattern,
                   const std::int32_t& COUNT, Matrix& V, Matrix& W);

// Solves C1*y = RHS by Gaussian elimination with partial pivoting and back substitution. For
// each pivot column k = 1..NT: the first row i >= k of largest |C1(i,k)| is the pivot row
// (ties go to the lowest row); a pivot p with |p| - EPS <= 0 ends the solve; rows k and the
// pivot row are exchanged from column k on and in RHS; r = 1/p; the pivot row right of k and
// its right-hand sides are multiplied by r; every row below receives
// C1(i,j) := C1(i,j) - C1(i,k)*C1(k,j) and RHS(i,l) := RHS(i,l) - C1(i,k)*RHS(k,l). Back
// substitution then runs from row NT-1 up, j ascending, the diagonal taken as 1.
//   NT    in      order of the system. NT >= 0.
//   NRHS  in      number of right-hand sides. NRHS >= 1.
//   C1    in/out  (1:NT, 1:NT) column-major. On entry the matrix; on return working values
//                 of the elimination, of no use to the caller.
//   RHS   in/out  (1:NT, 1:NRHS) column-major, leading dimension NT. On entry the right-hand
//                 sides; on return with KWJ = 0 the solutions, with KWJ = 1 the partial work
//                 of the plain loops up to the failing column.
//   EPS   in      pivot threshold: a pivot of magnitude EPS or less fails. EPS >= 0.
//   KWJ   out     0: solved; 1: a pivot failed the threshold.
// Uses the threads of OpenMP (the team sized by the work); the results do not depend on it.
void LINSOL(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
            const double& EPS, std::int32_t& KWJ);

// The 1-norm of C1, the largest sum of magnitudes over a column: taken before LINSOL, for the
// condition estimate.
//   NT  in  order of the system. NT >= 0.
//   C1  in  (1:NT, 1:NT) column-major; unchanged.
double matrix_one_norm(const std::int32_t& NT, const Matrix& C1);

// Estimates the 1-norm condition number ||C1||_1*||C1^-1||_1 of a system that LINSOL solved
// (KWJ = 0), from the factors it left in C1: ANORM times an estimate of ||U^-1||_1 by Hager's
// method with Higham's refinements, U the upper factor. LINSOL's multipliers are not kept, so
// the estimate leaves out L^-1; with partial pivoting it lies below NT times the true value
// and follows it closely in practice. A few solves with U, O(NT^2) work each.
//   NT     in  order of the system. NT >= 0.
//   C1     in  (1:NT, 1:NT) as LINSOL left it after a solve; unchanged.
//   ANORM  in  matrix_one_norm of C1 before LINSOL.
// Returns the estimate; 0 for NT = 0.
double linsol_condition(const std::int32_t& NT, const Matrix& C1, const double& ANORM);

// LINSOL, and when it solves, linsol_condition of its factors: bit for bit the two called in
// turn. The estimate's first solves with the upper factor need nothing but the factor, and
// LINSOL's back substitution carries them in its pass over the rows, whose chains of
// subtractions no thread can share.
//   NT, NRHS, C1, RHS, EPS, KWJ  as for LINSOL
//   ANORM      in   matrix_one_norm of C1 on entry
//   CONDITION  out  with KWJ = 0, the estimate of linsol_condition; with KWJ = 1 unchanged
void linsol_with_condition(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1,
                           Matrix& RHS, const double& EPS, std::int32_t& KWJ,
                           const double& ANORM, double& CONDITION);

// The bytes of work storage that LINSOL takes besides C1 and RHS, at most: its packed panels
// and the record of its pivots, for a team of OpenMP's thread count.
//   NT    in  order of the system
//   NRHS  in  number of right-hand sides
double linsol_work_bytes(std::int64_t NT, std::int64_t NRHS);

}  // namespace qiro
