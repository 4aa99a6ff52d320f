// Products of the integration matrix with a square table (on the right) and with node vectors.
// Every output is one sum over the full node range 0..N in ascending order, started from 0.0,
// each product rounded before it is added. Speed comes from computing several independent
// outputs side by side and, in RMULT, from leaving out terms that are exactly zero (see there):
// no single sum is split, reordered or fused.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernels/kernels.hpp"
#include "kernels/simd.hpp"

namespace qiro {

namespace {

// Rows of X handled together by RMULT: their entries in one column are adjacent in storage, so
// the sums of the rows of a block run side by side in vector registers.
constexpr std::int64_t kRowBlock = 8;
// Columns of the product handled together by RMULT: each entry of the row block is loaded once
// for this many sums.
constexpr std::int64_t kColumnBlock = 4;
// Order N+1 from which RMULT spreads its row blocks over threads.
constexpr std::int64_t kParallelOrder = 128;
// Sums of TVMULT formed side by side.
constexpr std::int64_t kSumBlock = 4;

// The indices first..last between which the non-zero entries of a row of X or a column of
// AINT lie; empty (first > last) when there are none.
struct NonZeroSpan {
  std::int64_t first;
  std::int64_t last;
};

// Rows of X whose spans one thread finds, walking the columns of X.
constexpr std::int64_t kSpanRows = 512;

// The spans of the rows of the n-by-n table x (column stride ldx).
std::vector<NonZeroSpan> row_spans(std::int64_t n, const double* x, std::int64_t ldx) {
  std::vector<NonZeroSpan> spans(static_cast<std::size_t>(n), NonZeroSpan{n, -1});
#pragma omp parallel for schedule(static) if (n >= kParallelOrder)
  for (std::int64_t i0 = 0; i0 < n; i0 += kSpanRows) {
    const std::int64_t i1 = std::min(n, i0 + kSpanRows);
    for (std::int64_t l = 0; l < n; ++l) {
      for (std::int64_t i = i0; i < i1; ++i) {
        if (x[i + l * ldx] == 0.0) continue;
        spans[i].first = std::min(spans[i].first, l);
        spans[i].last = l;
      }
    }
  }
  return spans;
}

// The spans of the columns of the n-by-n table a (column stride lda).
std::vector<NonZeroSpan> column_spans(std::int64_t n, const double* a, std::int64_t lda) {
  std::vector<NonZeroSpan> spans(static_cast<std::size_t>(n), NonZeroSpan{n, -1});
#pragma omp parallel for schedule(static) if (n >= kParallelOrder)
  for (std::int64_t k = 0; k < n; ++k) {
    for (std::int64_t l = 0; l < n; ++l) {
      if (a[l + k * lda] == 0.0) continue;
      spans[k].first = std::min(spans[k].first, l);
      spans[k].last = l;
    }
  }
  return spans;
}

bool all_finite(std::int64_t n, const double* x, std::int64_t ldx) {
  bool finite = true;
#pragma omp parallel for schedule(static) reduction(&& : finite) if (n >= kParallelOrder)
  for (std::int64_t l = 0; l < n; ++l) {
    for (std::int64_t i = 0; i < n; ++i) finite = finite && std::isfinite(x[i + l * ldx]);
  }
  return finite;
}

// The terms of the sums of a tile that can differ from zero: l from the largest first index
// to the smallest last index of the tile's rows of X and columns of AINT.
NonZeroSpan tile_terms(const NonZeroSpan* rows, std::int64_t row_count, const NonZeroSpan* columns,
                       std::int64_t column_count) {
  NonZeroSpan row_union{rows[0].first, rows[0].last};
  for (std::int64_t r = 1; r < row_count; ++r) {
    row_union = {std::min(row_union.first, rows[r].first), std::max(row_union.last, rows[r].last)};
  }
  NonZeroSpan column_union{columns[0].first, columns[0].last};
  for (std::int64_t c = 1; c < column_count; ++c) {
    column_union = {std::min(column_union.first, columns[c].first),
                    std::max(column_union.last, columns[c].last)};
  }
  return {std::max(row_union.first, column_union.first),
          std::min(row_union.last, column_union.last)};
}

using simd::Lanes;

// Entries (i0+r, k0+c) of X*A for r < Rows, c < Cols, into new_rows[(k0+c)*Rows + r], summing
// the terms l = terms.first..terms.last in ascending order from 0.0. packed holds the old rows
// i0.. of X, entry (r, l) at packed[l*Rows + r]; a points at A(0,0).
template <std::int64_t Rows, std::int64_t Cols>
[[gnu::always_inline]] inline void multiply_tile(NonZeroSpan terms, const double* packed,
                                                 const double* a, std::int64_t lda,
                                                 std::int64_t k0, double* new_rows) {
  if constexpr (Rows % 4 == 0) {
    constexpr std::int64_t kLaneGroups = Rows / 4;
    Lanes sum[Cols][kLaneGroups] = {};
    for (std::int64_t l = terms.first; l <= terms.last; ++l) {
      Lanes x_l[kLaneGroups];
#pragma GCC unroll 8
      for (std::int64_t g = 0; g < kLaneGroups; ++g) {
        std::memcpy(&x_l[g], packed + l * Rows + 4 * g, sizeof(Lanes));
      }
#pragma GCC unroll 8
      for (std::int64_t c = 0; c < Cols; ++c) {
        const double a_lk = a[l + (k0 + c) * lda];
        const Lanes b = {a_lk, a_lk, a_lk, a_lk};
#pragma GCC unroll 8
        for (std::int64_t g = 0; g < kLaneGroups; ++g) sum[c][g] = sum[c][g] + x_l[g] * b;
      }
    }
#pragma GCC unroll 8
    for (std::int64_t c = 0; c < Cols; ++c) {
#pragma GCC unroll 8
      for (std::int64_t g = 0; g < kLaneGroups; ++g) {
        std::memcpy(new_rows + (k0 + c) * Rows + 4 * g, &sum[c][g], sizeof(Lanes));
      }
    }
  } else {
    double sum[Cols][Rows] = {};
    for (std::int64_t l = terms.first; l <= terms.last; ++l) {
      const double* x_l = packed + l * Rows;
      for (std::int64_t c = 0; c < Cols; ++c) {
        const double a_lk = a[l + (k0 + c) * lda];
        for (std::int64_t r = 0; r < Rows; ++r) sum[c][r] = sum[c][r] + x_l[r] * a_lk;
      }
    }
    for (std::int64_t c = 0; c < Cols; ++c) {
      for (std::int64_t r = 0; r < Rows; ++r) new_rows[(k0 + c) * Rows + r] = sum[c][r];
    }
  }
}

// Replaces rows i0..i0+Rows-1 of X by the same rows of X*A. The old rows are copied into a
// packed block and the new ones formed in a second block of scratch (Rows*n values each), then
// stored into X once complete.
template <std::int64_t Rows>
[[gnu::always_inline]] inline void multiply_rows(std::int64_t n, double* x, std::int64_t ldx,
                                                 const double* a, std::int64_t lda,
                                                 const NonZeroSpan* rows,
                                                 const NonZeroSpan* columns, double* scratch) {
  double* packed = scratch;
  double* new_rows = scratch + Rows * n;
  for (std::int64_t l = 0; l < n; ++l) {
    for (std::int64_t r = 0; r < Rows; ++r) packed[l * Rows + r] = x[r + l * ldx];
  }
  std::int64_t k0 = 0;
  for (; k0 + kColumnBlock <= n; k0 += kColumnBlock) {
    const NonZeroSpan terms = tile_terms(rows, Rows, columns + k0, kColumnBlock);
    multiply_tile<Rows, kColumnBlock>(terms, packed, a, lda, k0, new_rows);
  }
  for (; k0 < n; ++k0) {
    multiply_tile<Rows, 1>(tile_terms(rows, Rows, columns + k0, 1), packed, a, lda, k0, new_rows);
  }
  for (std::int64_t k = 0; k < n; ++k) {
    for (std::int64_t r = 0; r < Rows; ++r) x[r + k * ldx] = new_rows[k * Rows + r];
  }
}

// One block of rows (Rows of them, or a single row).
[[gnu::always_inline]] inline void multiply_row_block(bool full, std::int64_t n, double* x,
                                                      std::int64_t ldx, const double* a,
                                                      std::int64_t lda, const NonZeroSpan* rows,
                                                      const NonZeroSpan* columns,
                                                      double* scratch) {
  if (full) {
    multiply_rows<kRowBlock>(n, x, ldx, a, lda, rows, columns, scratch);
  } else {
    multiply_rows<1>(n, x, ldx, a, lda, rows, columns, scratch);
  }
}

void multiply_row_block_portable(bool full, std::int64_t n, double* x, std::int64_t ldx,
                                 const double* a, std::int64_t lda, const NonZeroSpan* rows,
                                 const NonZeroSpan* columns, double* scratch) {
  multiply_row_block(full, n, x, ldx, a, lda, rows, columns, scratch);
}

#if QIRO_X86
// The same block with the lanes in 256-bit registers.
[[gnu::target("avx2")]] void multiply_row_block_avx2(bool full, std::int64_t n, double* x,
                                                     std::int64_t ldx, const double* a,
                                                     std::int64_t lda, const NonZeroSpan* rows,
                                                     const NonZeroSpan* columns,
                                                     double* scratch) {
  multiply_row_block(full, n, x, ldx, a, lda, rows, columns, scratch);
}
#endif

// Sums W(i0+c) = sum over j of AINT(j,i0+c)*V(j) for c < Count, formed side by side.
template <std::int64_t Count>
void column_sums(std::int32_t N, const Matrix& AINT, const NodeVector& V, std::int32_t i0,
                 NodeVector& W) {
  double sum[Count] = {};
  for (std::int32_t j = 0; j <= N; ++j) {
    const double v_j = V(j);
    for (std::int64_t c = 0; c < Count; ++c) sum[c] = sum[c] + AINT(j, i0 + c) * v_j;
  }
  for (std::int64_t c = 0; c < Count; ++c) W(i0 + c) = sum[c];
}

}  // namespace

// RMULT: rows are formed in blocks that are stored only when complete; for large N the blocks
// are shared out among threads, each with its own scratch, released before return.
// When every entry of X and AINT is finite, a term with a zero factor is exactly zero and the
// running sum, which starts at +0.0, is never -0.0, so adding the term leaves it unchanged:
// the terms outside the non-zero spans of the rows and columns of a tile are left out, and the
// result is bit for bit that of the full sums.
void RMULT(const std::int32_t& N, Matrix& X, const Matrix& AINT, NodeVector& W) {
  const std::int64_t n = std::int64_t{N} + 1;
  const std::int64_t ldx = X.stride(1);
  const std::int64_t lda = AINT.stride(1);
  double* x = X.address(0, 0);
  const double* a = AINT.address(0, 0);
  std::vector<NonZeroSpan> rows(static_cast<std::size_t>(n), NonZeroSpan{0, n - 1});
  std::vector<NonZeroSpan> columns = rows;
  if (all_finite(n, x, ldx) && all_finite(n, a, lda)) {
    rows = row_spans(n, x, ldx);
    columns = column_spans(n, a, lda);
  }
  const std::int64_t full_blocks = n / kRowBlock;
  const std::int64_t groups = full_blocks + n % kRowBlock;
  const int threads = n >= kParallelOrder ? std::max(1, omp_get_max_threads()) : 1;
  std::vector<double> scratch(static_cast<std::size_t>(threads * 2 * kRowBlock * n));
  [[maybe_unused]] const bool avx2 = simd::use_avx2();

#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(dynamic)
  for (std::int64_t g = 0; g < groups; ++g) {
    double* block_scratch = scratch.data() + omp_get_thread_num() * 2 * kRowBlock * n;
    const bool full = g < full_blocks;
    const std::int64_t i0 = full ? g * kRowBlock : full_blocks * kRowBlock + (g - full_blocks);
#if QIRO_X86
    if (avx2) {
      multiply_row_block_avx2(full, n, x + i0, ldx, a, lda, rows.data() + i0, columns.data(),
                              block_scratch);
      continue;
    }
#endif
    multiply_row_block_portable(full, n, x + i0, ldx, a, lda, rows.data() + i0, columns.data(),
                                block_scratch);
  }
  for (std::int32_t k = 0; k <= N; ++k) W(k) = X(N, k);
}

// TVMULT: blocks of kSumBlock sums advance together, one row j of AINT at a time.
void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, NodeVector& W) {
  std::int32_t i = 0;
  for (; i + kSumBlock <= N + 1; i += kSumBlock) column_sums<kSumBlock>(N, AINT, V, i, W);
  for (; i <= N; ++i) column_sums<1>(N, AINT, V, i, W);
  for (std::int32_t p = 0; p <= N; ++p) V(p) = W(p);
}

// VMULT: the sums of all rows advance together, one column j of AINT at a time.
void VMULT(const std::int32_t& N, const Matrix& AINT, NodeVector& V, NodeVector& W) {
  double* w = W.address(0);
  for (std::int32_t i = 0; i <= N; ++i) w[i] = 0.0;
  for (std::int32_t j = 0; j <= N; ++j) {
    const double v_j = V(j);
    const double* column = AINT.address(0, j);
    for (std::int32_t i = 0; i <= N; ++i) w[i] = w[i] + column[i] * v_j;
  }
  for (std::int32_t i = 0; i <= N; ++i) V(i) = w[i];
}

}  // namespace qiro
