// The register-blocked kernel of the dense elimination: C := C - A*B where every entry of C
// receives its products one at a time, k ascending, each product rounded and then subtracted
// (c := c - a(i,k)*b(k,j), no fused multiply-subtract, no partial sums). Entries are
// independent, so any tiling over (i, j) gives the bits of the plain loops.
//
// A is taken packed in strips of kStripRows rows; B and C are column-major blocks of a table.
#pragma once

#include <cstdint>

namespace qiro::chain {

using Index = std::int64_t;

// Rows of C that one kernel call holds in registers, and columns of C.
inline constexpr Index kStripRows = 8;
inline constexpr Index kTileColumns = 6;

// Number of doubles that pack_strips writes for an M by KC block.
inline Index packed_size(Index m, Index kc) {
  return (m + kStripRows - 1) / kStripRows * kStripRows * kc;
}

// Copies the M by KC column-major block A into strips of kStripRows rows: strip s holds, for
// each column p in turn, rows s*kStripRows .. s*kStripRows + kStripRows - 1; rows past M are
// zero.
//   M       in   rows of the block
//   KC      in   columns of the block
//   A       in   (LDA, KC) block, column-major
//   LDA     in   leading dimension of A
//   PACKED  out  (packed_size(M, KC)) the strips
void pack_strips(Index m, Index kc, const double* a, Index lda, double* packed);

// C(i,j) := C(i,j) - A(i,p)*B(p,j) for p = 0..KC-1 in ascending order, for every entry.
//   M         in      rows of C
//   N         in      columns of C
//   KC        in      length of every chain
//   PACKED_A  in      the M by KC block A as packed by pack_strips
//   B         in      (LDB, N) column-major, rows 0..KC-1 used
//   LDB       in      leading dimension of B
//   C         in/out  (LDC, N) column-major, rows 0..M-1 updated
//   LDC       in      leading dimension of C
//   VECTOR    in      use the AVX2 kernel when the processor has it (same results)
void subtract_products(Index m, Index n, Index kc, const double* packed_a, const double* b,
                       Index ldb, double* c, Index ldc, bool vector);

}  // namespace qiro::chain
