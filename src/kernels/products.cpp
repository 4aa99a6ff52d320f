// Products of the integration matrix with a square table (on the right) and with node vectors.
// Every output is one sum over the full node range 0..N in ascending order, started from 0.0,
// each product rounded before it is added; zero entries are multiplied and added like any
// other. Speed comes only from computing several independent outputs side by side: no single
// sum is split, reordered or fused.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernels/kernels.hpp"

namespace qiro {

namespace {

// Rows of X handled together by RMULT: their entries in one column are adjacent in storage, so
// the sums of the rows of a block run side by side in vector registers.
constexpr std::int64_t kRowBlock = 4;
// Columns of the product handled together by RMULT: each entry of the row block is loaded once
// for this many sums.
constexpr std::int64_t kColumnBlock = 4;
// Order N+1 from which RMULT spreads its row blocks over threads.
constexpr std::int64_t kParallelOrder = 128;
// Sums of TVMULT formed side by side.
constexpr std::int64_t kSumBlock = 4;

// Entries (i0+r, k0+c) of X*A for r < Rows, c < Cols, into tile(r, k0+c) = tile[(k0+c)*Rows+r].
// x points at X(i0,0) and steps by ldx per column; a points at A(0,0) and steps by lda.
template <std::int64_t Rows, std::int64_t Cols>
void multiply_tile(std::int64_t n, const double* x, std::int64_t ldx, const double* a,
                   std::int64_t lda, std::int64_t k0, double* tile) {
  double sum[Cols][Rows] = {};
  for (std::int64_t l = 0; l < n; ++l) {
    const double* x_l = x + l * ldx;
    for (std::int64_t c = 0; c < Cols; ++c) {
      const double a_lk = a[l + (k0 + c) * lda];
      for (std::int64_t r = 0; r < Rows; ++r) sum[c][r] = sum[c][r] + x_l[r] * a_lk;
    }
  }
  for (std::int64_t c = 0; c < Cols; ++c) {
    for (std::int64_t r = 0; r < Rows; ++r) tile[(k0 + c) * Rows + r] = sum[c][r];
  }
}

// Replaces rows i0..i0+Rows-1 of X by the same rows of X*A. The new rows are formed in tile
// (Rows*n values) and stored only once complete, since every one of them reads the whole old row.
template <std::int64_t Rows>
void multiply_rows(std::int64_t n, double* x, std::int64_t ldx, const double* a,
                   std::int64_t lda, double* tile) {
  std::int64_t k0 = 0;
  for (; k0 + kColumnBlock <= n; k0 += kColumnBlock) {
    multiply_tile<Rows, kColumnBlock>(n, x, ldx, a, lda, k0, tile);
  }
  for (; k0 < n; ++k0) multiply_tile<Rows, 1>(n, x, ldx, a, lda, k0, tile);
  for (std::int64_t k = 0; k < n; ++k) {
    for (std::int64_t r = 0; r < Rows; ++r) x[r + k * ldx] = tile[k * Rows + r];
  }
}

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

// Replaces X by X*AINT, in place: row i of X becomes the sum over l of X(i,l)*AINT(l,.).
// Rows are formed in blocks that are stored only when complete; for large N the blocks are
// shared out among threads, each with its own block of scratch, released before return.
//   N     in      nodes 0..N
//   X     in/out  (0:N, 0:N)
//   AINT  in      (0:N, 0:N)
//   W     work    (0:N); holds row N of the new X on return
void RMULT(const std::int32_t& N, Matrix& X, const Matrix& AINT, NodeVector& W) {
  const std::int64_t n = std::int64_t{N} + 1;
  const std::int64_t ldx = X.stride(1);
  const std::int64_t lda = AINT.stride(1);
  const std::int64_t full_blocks = n / kRowBlock;
  const std::int64_t groups = full_blocks + n % kRowBlock;
  const int threads = n >= kParallelOrder ? std::max(1, omp_get_max_threads()) : 1;
  std::vector<double> scratch(static_cast<std::size_t>(threads * kRowBlock * n));
  double* x = X.address(0, 0);
  const double* a = AINT.address(0, 0);

#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(static)
  for (std::int64_t g = 0; g < groups; ++g) {
    double* tile = scratch.data() + omp_get_thread_num() * kRowBlock * n;
    if (g < full_blocks) {
      multiply_rows<kRowBlock>(n, x + g * kRowBlock, ldx, a, lda, tile);
    } else {
      multiply_rows<1>(n, x + full_blocks * kRowBlock + (g - full_blocks), ldx, a, lda, tile);
    }
  }
  for (std::int32_t k = 0; k <= N; ++k) W(k) = X(N, k);
}

// Replaces V by transpose(AINT)*V: V(i) becomes the sum over j of AINT(j,i)*V(j).
//   N     in      nodes 0..N
//   V     in/out  (0:N)
//   AINT  in      (0:N, 0:N)
//   W     work    (0:N); holds a copy of the new V on return
void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, NodeVector& W) {
  std::int32_t i = 0;
  for (; i + kSumBlock <= N + 1; i += kSumBlock) column_sums<kSumBlock>(N, AINT, V, i, W);
  for (; i <= N; ++i) column_sums<1>(N, AINT, V, i, W);
  for (std::int32_t p = 0; p <= N; ++p) V(p) = W(p);
}

// Replaces V by AINT*V: V(i) becomes the integral from A to x(i) of the function whose node
// values V held. The sums of all rows advance together, one column j at a time.
//   N     in      nodes 0..N
//   AINT  in      (0:N, 0:N)
//   V     in/out  (0:N)
//   W     work    (0:N); holds a copy of the new V on return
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
