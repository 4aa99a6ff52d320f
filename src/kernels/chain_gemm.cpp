// Packing and the register-blocked product kernel, with an AVX2 kernel chosen at run time
// and a portable kernel that performs the same operations in the same order.
#include "kernels/chain_gemm.hpp"

#include <immintrin.h>

#include <algorithm>

namespace qiro::chain {
namespace {

constexpr Index MR = kStripRows;
constexpr Index NR = kTileColumns;

// Rows of A kept in the second-level cache while a block of B columns passes, and columns
// of B kept in the third-level cache while the rows pass.
constexpr Index kBlockRows = 128;
constexpr Index kBlockColumns = 1536;

// The chains of an MR by NC tile (NC <= NR), entries held in a local array; rows of the packed
// strip past the block's end carry zeros and their results are never stored.
//   MR_USED  rows of C that are stored; NC  columns of C and B used
void subtract_tile_portable(Index kc, const double* a, const double* b, Index ldb, double* c,
                            Index ldc, Index mr_used, Index nc) {
  double acc[MR * NR] = {};
  for (Index j = 0; j < nc; ++j) {
    for (Index i = 0; i < mr_used; ++i) acc[i + j * MR] = c[i + j * ldc];
  }
  for (Index p = 0; p < kc; ++p) {
    for (Index j = 0; j < nc; ++j) {
      const double bpj = b[p + j * ldb];
      for (Index i = 0; i < MR; ++i) acc[i + j * MR] = acc[i + j * MR] - a[p * MR + i] * bpj;
    }
  }
  for (Index j = 0; j < nc; ++j) {
    for (Index i = 0; i < mr_used; ++i) c[i + j * ldc] = acc[i + j * MR];
  }
}

// A full MR by NR tile: the NR columns of C in 2*NR registers of four lanes, one broadcast
// element of B and two vectors of the strip per step; a multiply and a separate subtract.
__attribute__((target("avx2"))) void subtract_tile_avx2(Index kc, const double* a,
                                                        const double* b, Index ldb, double* c,
                                                        Index ldc) {
  __m256d acc[2][NR];
#pragma GCC unroll 8
  for (int j = 0; j < NR; ++j) {
    acc[0][j] = _mm256_loadu_pd(c + j * ldc);
    acc[1][j] = _mm256_loadu_pd(c + j * ldc + 4);
  }
  for (Index p = 0; p < kc; ++p) {
    const __m256d a0 = _mm256_loadu_pd(a + p * MR);
    const __m256d a1 = _mm256_loadu_pd(a + p * MR + 4);
#pragma GCC unroll 8
    for (int j = 0; j < NR; ++j) {
      const __m256d bpj = _mm256_broadcast_sd(b + p + j * ldb);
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

bool processor_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// One block of at most kBlockRows rows and kBlockColumns columns: B column tiles outer, so
// that a tile of B stays in the first-level cache while the strips of A pass under it.
void subtract_block(Index m, Index n, Index kc, const double* packed_a, const double* b,
                    Index ldb, double* c, Index ldc, bool avx2) {
  for (Index j = 0; j < n; j += NR) {
    const Index nc = std::min(NR, n - j);
    for (Index i = 0; i < m; i += MR) {
      const Index mr_used = std::min(MR, m - i);
      const double* strip = packed_a + i * kc;
      double* tile = c + i + j * ldc;
      if (avx2 && nc == NR && mr_used == MR) {
        subtract_tile_avx2(kc, strip, b + j * ldb, ldb, tile, ldc);
      } else {
        subtract_tile_portable(kc, strip, b + j * ldb, ldb, tile, ldc, mr_used, nc);
      }
    }
  }
}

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

void subtract_products(Index m, Index n, Index kc, const double* packed_a, const double* b,
                       Index ldb, double* c, Index ldc, bool vector) {
  const bool avx2 = vector && processor_has_avx2();
  for (Index j = 0; j < n; j += kBlockColumns) {
    const Index nc = std::min(kBlockColumns, n - j);
    for (Index i = 0; i < m; i += kBlockRows) {
      subtract_block(std::min(kBlockRows, m - i), nc, kc, packed_a + i * kc, b + j * ldb, ldb,
                     c + i + j * ldc, ldc, avx2);
    }
  }
}

}  // namespace qiro::chain
