// The block updates of LINSOL's elimination, on packed blocks: with the block matrix
// [A11 A12; A21 A22] of a panel of pivot columns, the finishing of the pivot rows A12 by the
// multipliers of A11 and their reciprocals, and the trailing update A22 := A22 - A21*A12.
// Both rest on one register-blocked kernel, C := C - A*B, where every entry of C receives its
// products one at a time, k ascending, each product rounded and then subtracted
// (c := c - a(i,k)*b(k,j), no fused multiply-subtract, no partial sums). Entries are
// independent, so any tiling over (i, j) gives the bits of the plain loops.
//
// A is taken packed in strips of kStripRows rows, B packed in tiles of kTileColumns columns,
// C as a column-major block of a table.
#pragma once

#include "kernels/kernels.hpp"

namespace qiro::block_update {

// Rows and columns of C that one kernel call holds in registers.
inline constexpr Index kStripRows = 8;
inline constexpr Index kTileColumns = 6;

// Number of doubles that pack_strips writes for an M by KC block of A.
inline Index packed_size(Index m, Index kc) {
  return (m + kStripRows - 1) / kStripRows * kStripRows * kc;
}

// Copies the M by KC column-major block A into strips of kStripRows rows: strip s starts at
// PACKED + s*kStripRows*KC and holds, column p after column p, its kStripRows rows; rows past
// M are zero.
//   M       in   rows of the block
//   KC      in   columns of the block
//   A       in   (LDA, KC) block, column-major
//   LDA     in   leading dimension of A
//   PACKED  out  (packed_size(M, KC)) the strips
void pack_strips(Index m, Index kc, const double* a, Index lda, double* packed);

// Copies the KC by N column-major block B into tiles of kTileColumns columns: tile t starts
// at PACKED + t*STRIDE and holds, row p after row p, its kTileColumns entries; columns past N
// are zero. A block of later rows goes in at PACKED + first row*kTileColumns.
//   KC      in   rows of the block
//   N       in   columns of the block
//   B       in   (LDB, N) block, column-major
//   LDB     in   leading dimension of B
//   PACKED  out  the tiles
//   STRIDE  in   distance between tiles, at least KC*kTileColumns
void pack_tiles(Index kc, Index n, const double* b, Index ldb, double* packed, Index stride);

// The inverse of pack_tiles: copies rows 0..KC-1 of the tiles back to the column-major B.
//   KC      in   rows
//   N       in   columns
//   PACKED  in   the tiles, tile t at PACKED + t*STRIDE
//   STRIDE  in   distance between tiles
//   B       out  (LDB, N) block, column-major
//   LDB     in   leading dimension of B
void unpack_tiles(Index kc, Index n, const double* packed, Index stride, double* b, Index ldb);

// Finishes ROWS consecutive rows of packed tiles as pivot rows: row q, for q = 0..ROWS-1 in
// turn, receives row(q) := row(q) - L(q,p)*row(p) for p = 0..q-1 ascending and is then
// scaled, row(q) := row(q)*RECIPROCAL(q).
//   ROWS        in      rows to finish (at most kStripRows)
//   N           in      columns of the tiles
//   L           in      L(q,p) at L[q + p*LDL] for p < q
//   LDL         in      leading dimension of L
//   RECIPROCAL  in      (ROWS) the factors of the rows
//   PACKED      in/out  the tiles, tile t at PACKED + t*STRIDE, rows 0..ROWS-1 used
//   STRIDE      in      distance between tiles
void solve_tile_rows(Index rows, Index n, const double* l, Index ldl, const double* reciprocal,
                     double* packed, Index stride);

// C(i,j) := C(i,j) - A(i,p)*B(p,j) for p = 0..KC-1 in ascending order, for every entry.
//   M         in      rows of C
//   N         in      columns of C
//   KC        in      length of every chain
//   A         in      strips as pack_strips writes them, strip s at A + s*A_STRIDE
//   A_STRIDE  in      distance between strips
//   B         in      tiles as pack_tiles writes them, tile t at B + t*B_STRIDE
//   B_STRIDE  in      distance between tiles
//   C         in/out  (LDC, N) column-major, rows 0..M-1 updated
//   LDC       in      leading dimension of C
void subtract_products(Index m, Index n, Index kc, const double* a, Index a_stride, const double* b,
                       Index b_stride, double* c, Index ldc);

}  // namespace qiro::block_update
