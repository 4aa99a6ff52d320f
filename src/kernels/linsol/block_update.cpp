// Packing and the register-blocked update kernel: an AVX-512 path, an AVX2 path and a portable
// path that perform the same operations in the same order (simd.hpp).
#include "kernels/linsol/block_update.hpp"

#include <algorithm>

#include "kernels/simd.hpp"

namespace qiro::block_update {
namespace {

constexpr Index MR = kStripRows;
constexpr Index NR = kTileColumns;

// Rows of A whose strips stay in the second-level cache while the tiles of B pass.
constexpr Index kBlockRows = 16 * MR;

// The chains of an MR by NC tile (NC <= NR), entries held in a local array; rows of the strip
// past MR_USED and columns of the tile past NC are zero padding and never stored.
void subtract_tile_portable(Index kc, const double* a, const double* b, double* c, Index ldc,
                            Index mr_used, Index nc) {
  double acc[MR * NR] = {};
  for (Index j = 0; j < nc; ++j) {
    for (Index i = 0; i < mr_used; ++i) acc[i + j * MR] = c[i + j * ldc];
  }
  for (Index p = 0; p < kc; ++p) {
    for (Index j = 0; j < NR; ++j) {
      const double bpj = b[p * NR + j];
      for (Index i = 0; i < MR; ++i) acc[i + j * MR] = acc[i + j * MR] - a[p * MR + i] * bpj;
    }
  }
  for (Index j = 0; j < nc; ++j) {
    for (Index i = 0; i < mr_used; ++i) c[i + j * ldc] = acc[i + j * MR];
  }
}

#if QIRO_X86
// A full MR by NR tile: the NR columns of C in 2*NR registers of four lanes, one broadcast
// element of B and two vectors of the strip per step; a multiply and a separate subtract.
// The tile below (NEXT) is fetched into the cache meanwhile.
[[gnu::target("avx2")]] void subtract_tile_avx2(Index kc, const double* a, const double* b,
                                                        double* c, Index ldc, const double* next) {
  __m256d acc[2][NR];
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    acc[0][j] = _mm256_loadu_pd(c + j * ldc);
    acc[1][j] = _mm256_loadu_pd(c + j * ldc + 4);
    _mm_prefetch(reinterpret_cast<const char*>(next + j * ldc), _MM_HINT_T0);
  }
  for (Index p = 0; p < kc; ++p) {
    const __m256d a0 = _mm256_loadu_pd(a + p * MR);
    const __m256d a1 = _mm256_loadu_pd(a + p * MR + 4);
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      const __m256d bpj = _mm256_broadcast_sd(b + p * NR + j);
      acc[0][j] = _mm256_sub_pd(acc[0][j], _mm256_mul_pd(a0, bpj));
      acc[1][j] = _mm256_sub_pd(acc[1][j], _mm256_mul_pd(a1, bpj));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    _mm256_storeu_pd(c + j * ldc, acc[0][j]);
    _mm256_storeu_pd(c + j * ldc + 4, acc[1][j]);
  }
}

// A tile at the edge of C, MR_USED rows by NC columns, through a full tile in a local array
// (the padding of the packed strips and tiles is zero, its results are never stored).
void subtract_edge_tile_avx2(Index kc, const double* a, const double* b, double* c, Index ldc,
                             Index mr_used, Index nc) {
  double tile[MR * NR] = {};
  for (Index j = 0; j < nc; ++j) {
    for (Index i = 0; i < mr_used; ++i) tile[i + j * MR] = c[i + j * ldc];
  }
  subtract_tile_avx2(kc, a, b, tile, MR, tile);
  for (Index j = 0; j < nc; ++j) {
    for (Index i = 0; i < mr_used; ++i) c[i + j * ldc] = tile[i + j * MR];
  }
}

// Two full strips, 2*MR rows, against one full tile of NR columns: each column of C in two
// registers of eight lanes, one vector of each strip and one broadcast element of B per step; a
// multiply and a separate subtract, as the AVX2 tile. The pair of tiles below (NEXT) is fetched
// into the cache meanwhile.
[[gnu::target("avx512f")]] void subtract_two_strips_avx512(Index kc, const double* a0,
                                                           const double* a1, const double* b,
                                                           double* c, Index ldc,
                                                           const double* next) {
  static_assert(MR == 8, "a strip is one register of eight lanes");
  __m512d acc[2][NR];
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    acc[0][j] = _mm512_loadu_pd(c + j * ldc);
    acc[1][j] = _mm512_loadu_pd(c + j * ldc + MR);
    _mm_prefetch(reinterpret_cast<const char*>(next + j * ldc), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(next + j * ldc + MR), _MM_HINT_T0);
  }
  for (Index p = 0; p < kc; ++p) {
    const __m512d x0 = _mm512_loadu_pd(a0 + p * MR);
    const __m512d x1 = _mm512_loadu_pd(a1 + p * MR);
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      const __m512d bpj = _mm512_set1_pd(b[p * NR + j]);
      acc[0][j] = _mm512_sub_pd(acc[0][j], _mm512_mul_pd(x0, bpj));
      acc[1][j] = _mm512_sub_pd(acc[1][j], _mm512_mul_pd(x1, bpj));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    _mm512_storeu_pd(c + j * ldc, acc[0][j]);
    _mm512_storeu_pd(c + j * ldc + MR, acc[1][j]);
  }
}

#endif

void solve_tile_rows_portable(Index rows, const double* l, Index ldl, const double* reciprocal,
                              double* tile) {
  for (Index q = 0; q < rows; ++q) {
    double* row = tile + q * NR;
    for (Index p = 0; p < q; ++p) {
      const double multiplier = l[q + p * ldl];
      for (Index j = 0; j < NR; ++j) row[j] = row[j] - multiplier * tile[p * NR + j];
    }
    for (Index j = 0; j < NR; ++j) row[j] = row[j] * reciprocal[q];
  }
}

#if QIRO_X86
// A row of a tile as a vector of four lanes and one of two.
[[gnu::target("avx2")]] void solve_tile_rows_avx2(Index rows, const double* l, Index ldl,
                                                          const double* reciprocal, double* tile) {
  static_assert(NR == 6, "a tile row is four lanes and two");
  for (Index q = 0; q < rows; ++q) {
    double* row = tile + q * NR;
    __m256d head = _mm256_loadu_pd(row);
    __m128d tail = _mm_loadu_pd(row + 4);
    for (Index p = 0; p < q; ++p) {
      const double multiplier = l[q + p * ldl];
      head = _mm256_sub_pd(
          head, _mm256_mul_pd(_mm256_set1_pd(multiplier), _mm256_loadu_pd(tile + p * NR)));
      tail = _mm_sub_pd(tail, _mm_mul_pd(_mm_set1_pd(multiplier), _mm_loadu_pd(tile + p * NR + 4)));
    }
    _mm256_storeu_pd(row, _mm256_mul_pd(head, _mm256_set1_pd(reciprocal[q])));
    _mm_storeu_pd(row + 4, _mm_mul_pd(tail, _mm_set1_pd(reciprocal[q])));
  }
}
#endif

}  // namespace

void pack_strips(Index m, Index kc, const double* a, Index lda, double* packed) {
  for (Index s = 0; s < m; s += MR) {
    const Index rows = std::min(MR, m - s);
    double* strip = packed + s * kc;
    for (Index p = 0; p < kc; ++p) {
      const double* column = a + s + p * lda;
      for (Index i = 0; i < rows; ++i) strip[p * MR + i] = column[i];
      for (Index i = rows; i < MR; ++i) strip[p * MR + i] = 0.0;
    }
  }
}

void pack_tiles(Index kc, Index n, const double* b, Index ldb, double* packed, Index stride) {
  for (Index t = 0; t < n; t += NR) {
    const Index columns = std::min(NR, n - t);
    double* tile = packed + t / NR * stride;
    for (Index j = 0; j < columns; ++j) {
      const double* column = b + (t + j) * ldb;
      for (Index p = 0; p < kc; ++p) tile[p * NR + j] = column[p];
    }
    for (Index j = columns; j < NR; ++j) {
      for (Index p = 0; p < kc; ++p) tile[p * NR + j] = 0.0;
    }
  }
}

void unpack_tiles(Index kc, Index n, const double* packed, Index stride, double* b, Index ldb) {
  for (Index t = 0; t < n; t += NR) {
    const Index columns = std::min(NR, n - t);
    const double* tile = packed + t / NR * stride;
    for (Index j = 0; j < columns; ++j) {
      double* column = b + (t + j) * ldb;
      for (Index p = 0; p < kc; ++p) column[p] = tile[p * NR + j];
    }
  }
}

void solve_tile_rows(Index rows, Index n, const double* l, Index ldl, const double* reciprocal,
                     double* packed, Index stride) {
#if QIRO_X86
  if (simd::use_avx2()) {
    for (Index t = 0; t < n; t += NR) {
      solve_tile_rows_avx2(rows, l, ldl, reciprocal, packed + t / NR * stride);
    }
    return;
  }
#endif
  for (Index t = 0; t < n; t += NR) {
    solve_tile_rows_portable(rows, l, ldl, reciprocal, packed + t / NR * stride);
  }
}

namespace {

// Blocks of kBlockRows rows; within a block B tiles outer, strips inner, so that a tile of B
// stays in the first-level cache and the block's strips of A in the second while they pass.
// SUBTRACT_TILE(kc, strip, tile_b, tile, ldc, mr_used, nc) updates one tile.
template <class SubtractTile>
void subtract_in_blocks(Index m, Index n, Index kc, const double* a, Index a_stride,
                        const double* b, Index b_stride, double* c, Index ldc,
                        SubtractTile subtract_tile) {
  for (Index i0 = 0; i0 < m; i0 += kBlockRows) {
    const Index i1 = std::min(m, i0 + kBlockRows);
    for (Index j = 0; j < n; j += NR) {
      const Index nc = std::min(NR, n - j);
      const double* tile_b = b + j / NR * b_stride;
      for (Index i = i0; i < i1; i += MR) {
        subtract_tile(kc, a + i / MR * a_stride, tile_b, c + i + j * ldc, ldc,
                      std::min(MR, m - i), nc);
      }
    }
  }
}

#if QIRO_X86
// One strip against one tile on the AVX2 path: the full tile in registers, an edge tile
// through a local array.
void subtract_strip_avx2(Index kc, const double* strip, const double* tile_b, double* tile,
                         Index ldc, Index mr_used, Index nc) {
  if (nc == NR && mr_used == MR) {
    subtract_tile_avx2(kc, strip, tile_b, tile, ldc, tile + MR);
  } else {
    subtract_edge_tile_avx2(kc, strip, tile_b, tile, ldc, mr_used, nc);
  }
}

// The blocks of subtract_in_blocks with the full strips taken two at a time in registers of
// eight lanes, a strip left over and the edge tiles on the AVX2 path.
void subtract_in_blocks_avx512(Index m, Index n, Index kc, const double* a, Index a_stride,
                               const double* b, Index b_stride, double* c, Index ldc) {
  const Index full_rows = m / MR * MR;
  for (Index i0 = 0; i0 < m; i0 += kBlockRows) {
    const Index i1 = std::min(m, i0 + kBlockRows);
    for (Index j = 0; j < n; j += NR) {
      const Index nc = std::min(NR, n - j);
      const double* tile_b = b + j / NR * b_stride;
      Index i = i0;
      if (nc == NR) {
        for (; i + 2 * MR <= std::min(i1, full_rows); i += 2 * MR) {
          double* tile = c + i + j * ldc;
          subtract_two_strips_avx512(kc, a + i / MR * a_stride, a + (i / MR + 1) * a_stride,
                                     tile_b, tile, ldc, tile + 2 * MR);
        }
      }
      for (; i < i1; i += MR) {
        subtract_strip_avx2(kc, a + i / MR * a_stride, tile_b, c + i + j * ldc, ldc,
                            std::min(MR, m - i), nc);
      }
    }
  }
}
#endif

}  // namespace

void subtract_products(Index m, Index n, Index kc, const double* a, Index a_stride, const double* b,
                       Index b_stride, double* c, Index ldc) {
#if QIRO_X86
  if (simd::use_avx512()) {
    subtract_in_blocks_avx512(m, n, kc, a, a_stride, b, b_stride, c, ldc);
    return;
  }
  if (simd::use_avx2()) {
    subtract_in_blocks(m, n, kc, a, a_stride, b, b_stride, c, ldc, subtract_strip_avx2);
    return;
  }
#endif
  subtract_in_blocks(m, n, kc, a, a_stride, b, b_stride, c, ldc,
                     [](Index kc, const double* strip, const double* tile_b, double* tile,
                        Index ldc, Index mr_used, Index nc) {
                       subtract_tile_portable(kc, strip, tile_b, tile, ldc, mr_used, nc);
                     });
}

}  // namespace qiro::block_update
