// TVMULT and VMULT: the products of the integration matrix with a node vector, transposed
// (V := transpose(AINT)*V) and plain (V := AINT*V), in place with a work vector (kernels.hpp),
// and VMULT on several vectors in one pass.
// Every entry of the product is one sum over the full node range 0..N in ascending order,
// started from 0.0, each product rounded before it is added. Speed comes from forming several
// independent sums side by side, the blocks of them shared out among threads: no single sum is
// split, reordered or fused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/kernels.hpp"

namespace qiro {

namespace {

// Sums of TVMULT formed side by side.
constexpr std::int64_t kSumBlock = 4;
// Rows of VMULT whose sums advance together.
constexpr std::int32_t kVectorRows = 128;
// Order N+1 from which TVMULT and VMULT share their sums out among threads.
constexpr std::int32_t kParallelVectorOrder = 512;

// Sums W(i0+c) = sum over j of AINT(j,i0+c)*V(j) for c < Count, formed side by side, the
// terms j = first..last (the others are zeros where the caller leaves them out).
template <std::int64_t Count>
void column_sums(const Matrix& AINT, const NodeVector& V, std::int32_t i0, std::int32_t first,
                 std::int32_t last, NodeVector& W) {
  double sum[Count] = {};
  for (std::int32_t j = first; j <= last; ++j) {
    const double v_j = V(j);
    for (std::int64_t c = 0; c < Count; ++c) sum[c] = sum[c] + AINT(j, i0 + c) * v_j;
  }
  for (std::int64_t c = 0; c < Count; ++c) W(i0 + c) = sum[c];
}

// TVMULT, with PATTERN (or null) for the terms that may be left out: the sums of columns
// i0..i0+count-1 run over the union of the spans of those columns.
void transposed_product(std::int32_t N, NodeVector& V, const Matrix& AINT,
                        const AintPattern* pattern, NodeVector& W) {
  bool finite = pattern != nullptr && static_cast<std::int64_t>(pattern->columns.size()) == N + 1;
  for (std::int32_t j = 0; finite && j <= N; ++j) finite = std::isfinite(V(j));
  auto terms = [&](std::int32_t i0, std::int32_t count) {
    if (!finite) return ColumnSpan{0, N};
    ColumnSpan all = pattern->columns[i0];
    for (std::int32_t c = 1; c < count; ++c) {
      all = {std::min(all.first, pattern->columns[i0 + c].first),
             std::max(all.last, pattern->columns[i0 + c].last)};
    }
    return all;
  };
  const std::int32_t blocks = (N + 1) / static_cast<std::int32_t>(kSumBlock);
  const std::int32_t blocked = blocks * static_cast<std::int32_t>(kSumBlock);
#pragma omp parallel for schedule(static) if (N + 1 >= kParallelVectorOrder)
  for (std::int32_t i = 0; i < blocked; i += kSumBlock) {
    const ColumnSpan span = terms(i, kSumBlock);
    column_sums<kSumBlock>(AINT, V, i, span.first, span.last, W);
  }
  for (std::int32_t i = blocked; i <= N; ++i) {
    const ColumnSpan span = terms(i, 1);
    column_sums<1>(AINT, V, i, span.first, span.last, W);
  }
  for (std::int32_t p = 0; p <= N; ++p) V(p) = W(p);
}

// Replaces each of the COUNT vectors V[c] (0:N) by AINT*V[c], W[c] their work vectors; with
// PATTERN (or null) the terms of AINT's zero entries are left out where every V[c] is finite.
void integrate_vectors(std::int32_t N, const Matrix& AINT, const AintPattern* pattern,
                       std::int32_t count, double* const* v, double* const* w) {
  bool finite = pattern != nullptr && static_cast<std::int64_t>(pattern->columns.size()) == N + 1;
  for (std::int32_t c = 0; finite && c < count; ++c) {
    for (std::int32_t j = 0; j <= N; ++j) finite = finite & std::isfinite(v[c][j]);
  }
  const std::int32_t blocks = (N + kVectorRows) / kVectorRows;
#pragma omp parallel for schedule(dynamic) if (N + 1 >= kParallelVectorOrder)
  for (std::int32_t b = blocks - 1; b >= 0; --b) {
    const std::int32_t i0 = b * kVectorRows;
    const std::int32_t i1 = std::min(N + 1, i0 + kVectorRows);
    for (std::int32_t c = 0; c < count; ++c) {
      for (std::int32_t i = i0; i < i1; ++i) w[c][i] = 0.0;
    }
    for (std::int32_t j = 0; j <= N; ++j) {
      const std::int32_t first = finite ? std::max(i0, pattern->columns[j].first) : i0;
      const std::int32_t end = finite ? std::min(i1, pattern->columns[j].last + 1) : i1;
      if (first >= end) continue;
      const double* column = AINT.address(0, j);
      for (std::int32_t c = 0; c < count; ++c) {
        const double v_j = v[c][j];
        double* sums = w[c];
        for (std::int32_t i = first; i < end; ++i) sums[i] = sums[i] + column[i] * v_j;
      }
    }
  }
  for (std::int32_t c = 0; c < count; ++c) {
    for (std::int32_t i = 0; i <= N; ++i) v[c][i] = w[c][i];
  }
}

}  // namespace

// TVMULT: blocks of kSumBlock sums advance together, one row j of AINT at a time; the blocks
// are shared out among threads.
void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, NodeVector& W) {
  transposed_product(N, V, AINT, nullptr, W);
}

void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, const AintPattern& PATTERN,
            NodeVector& W) {
  transposed_product(N, V, AINT, &PATTERN, W);
}

// VMULT and VMULT_columns: the sums of a block of kVectorRows rows advance together for every
// vector, one column j of AINT at a time (its rows outside the span left out where that is
// exact); the blocks are shared out among threads, the lowest (which a lower triangular AINT
// gives the most columns) first.
void VMULT(const std::int32_t& N, const Matrix& AINT, NodeVector& V, NodeVector& W) {
  double* v = V.address(0);
  double* w = W.address(0);
  integrate_vectors(N, AINT, nullptr, 1, &v, &w);
}

void VMULT_columns(const std::int32_t& N, const Matrix& AINT, const AintPattern& pattern,
                   const std::int32_t& COUNT, Matrix& V, Matrix& W) {
  std::vector<double*> v(static_cast<std::size_t>(std::max(0, COUNT)));
  std::vector<double*> w(v.size());
  for (std::int32_t c = 1; c <= COUNT; ++c) {
    v[c - 1] = V.address(0, c);
    w[c - 1] = W.address(0, c);
  }
  integrate_vectors(N, AINT, &pattern, COUNT, v.data(), w.data());
}

}  // namespace qiro
