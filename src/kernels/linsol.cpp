// The dense linear solver: Gaussian elimination with partial pivoting by row exchange, pivot
// rows scaled by the reciprocal of the pivot, then back substitution, carried out block by
// block on all threads.
//
// Every entry of C1 and RHS receives the products c := c - C1(i,k)*C1(k,j) in ascending k,
// each rounded and then subtracted, exactly as the column-by-column loops apply them; the
// blocks only change when an entry receives them, never which ones or in what order. The
// right-hand sides travel with the matrix as further columns. Rows are exchanged across the
// whole panel being factored, so each multiplier stays with the row whose data it belongs to;
// columns left of the panel are finished with and never exchanged again.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "kernels/chain_gemm.hpp"
#include "kernels/kernels.hpp"
#include "kernels/linsol_blocked.hpp"

namespace qiro {
namespace {

using chain::Index;
constexpr Index MR = chain::kStripRows;

// Columns of the trailing matrix handed to a thread at a time for exchanges and pivot rows.
constexpr Index kColumnChunk = 16;
// Side of the tiles in which the upper triangle is copied into the lower one.
constexpr Index kTransposeTile = 32;

// The system in its column-major storage, counted from 0: matrix entry (i,j) at a[i + j*nt].
// Columns nt .. nt+nrhs-1 are the right-hand sides, which share the leading dimension nt.
struct System {
  double* a;
  double* rhs;
  Index nt;
  Index nrhs;
  double* column(Index t) const { return t < nt ? a + t * nt : rhs + (t - nt) * nt; }
};

// Calls WORK(first, count) for each run of columns of [t0, t1) stored side by side: the
// matrix columns, then the right-hand sides.
template <class Work>
void for_each_run(const System& s, Index t0, Index t1, Work work) {
  if (t0 < s.nt) work(s.column(t0), std::min(t1, s.nt) - t0);
  if (t1 > s.nt) {
    const Index first = std::max(t0, s.nt);
    work(s.column(first), t1 - first);
  }
}

struct FreeBuffer {
  void operator()(double* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<double[], FreeBuffer>;

Buffer cache_aligned_buffer(Index count) {
  const std::size_t bytes = (static_cast<std::size_t>(count) * sizeof(double) + 63) / 64 * 64;
  Buffer buffer(static_cast<double*>(std::aligned_alloc(64, bytes == 0 ? 64 : bytes)));
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

// Pivot rows and reciprocals of every step, and the packed copies of multipliers.
struct Workspace {
  Workspace(Index nt, Index panel_width)
      : pivot_row(static_cast<std::size_t>(nt)),
        reciprocal(static_cast<std::size_t>(nt)),
        packed(cache_aligned_buffer(chain::packed_size(nt, panel_width))),
        pivot_block(cache_aligned_buffer(chain::packed_size(panel_width, panel_width))) {}
  std::vector<Index> pivot_row;
  std::vector<double> reciprocal;
  Buffer packed;
  Buffer pivot_block;
};

// Rows 0..M-1 divided among the threads of the team in whole strips.
struct RowShare {
  Index begin;
  Index count;
};
RowShare share_of_rows(Index m) {
  const Index strips = (m + MR - 1) / MR;
  const Index threads = omp_get_num_threads();
  const Index me = omp_get_thread_num();
  const Index begin = std::min(m, strips * me / threads * MR);
  const Index end = std::min(m, strips * (me + 1) / threads * MR);
  return {begin, end - begin};
}

// Row in k..nt-1 whose entry in column k has the largest magnitude, the lowest such row
// among equals; P receives that entry (0.0 when the column is zero).
Index find_pivot(const System& s, Index k, double& p) {
  const double* column = s.a + k * s.nt;
  double largest = 0.0;
  Index row = k;
  for (Index i = k; i < s.nt; ++i) {
    if (std::fabs(column[i]) > largest) {
      largest = std::fabs(column[i]);
      row = i;
    }
  }
  p = column[row];
  return row;
}

// Eliminates pivot columns c0..c1-1 of the panel k0..k1-1 one at a time: pivot, exchange of
// the two rows across the panel, reciprocal, and the products for the columns up to c1.
// Returns the column whose pivot fails the threshold, or -1.
Index eliminate_leaf(const System& s, Index k0, Index k1, Index c0, Index c1, double eps,
                     Workspace& ws) {
  for (Index k = c0; k < c1; ++k) {
    double p;
    const Index row = find_pivot(s, k, p);
    if (std::fabs(p) - eps <= 0.0) return k;
    if (row != k) {
      for (Index j = k0; j < k1; ++j) std::swap(s.a[k + j * s.nt], s.a[row + j * s.nt]);
    }
    ws.pivot_row[k] = row;
    const double r = 1.0 / p;
    ws.reciprocal[k] = r;
    const double* multipliers = s.a + k * s.nt;
    for (Index j = k + 1; j < c1; ++j) {
      double* column = s.a + j * s.nt;
      column[k] = column[k] * r;
      const double pivot_row_entry = column[k];
      for (Index i = k + 1; i < s.nt; ++i) {
        column[i] = column[i] - multipliers[i] * pivot_row_entry;
      }
    }
  }
  return -1;
}

// Applies the exchanges of pivot columns r0..r0+w-1, in order, to N columns from FIRST.
void exchange_rows(const System& s, Index r0, Index w, double* first, Index n,
                   const Workspace& ws) {
  for (Index j = 0; j < n; ++j) {
    double* column = first + j * s.nt;
    for (Index k = r0; k < r0 + w; ++k) {
      const Index row = ws.pivot_row[k];
      if (row != k) std::swap(column[k], column[row]);
    }
  }
}

// Finishes rows r0..r0+w-1 of N columns from FIRST as pivot rows: each entry receives the
// products of the pivot rows above it in the block, then is scaled by its row's reciprocal.
// The strictly lower part of the w by w block at (r0, r0) is taken packed from PIVOT_BLOCK.
void solve_pivot_rows(const System& s, Index r0, Index w, double* first, Index n,
                      const Workspace& ws, bool vector) {
  for (Index top = 0; top < w; top += MR) {
    const Index rows = std::min(MR, w - top);
    chain::subtract_products(rows, n, top, ws.pivot_block.get() + top * w, first + r0, s.nt,
                             first + r0 + top, s.nt, vector);
    for (Index j = 0; j < n; ++j) {
      double* column = first + j * s.nt;
      for (Index k = r0 + top; k < r0 + top + rows; ++k) {
        column[k] = column[k] * ws.reciprocal[k];
        const double pivot_row_entry = column[k];
        const double* multipliers = s.a + k * s.nt;
        for (Index i = k + 1; i < r0 + top + rows; ++i) {
          column[i] = column[i] - multipliers[i] * pivot_row_entry;
        }
      }
    }
  }
}

// Completes pivot columns r0..r0+w-1 for the columns [t0, t1) (matrix, then right-hand
// sides): their exchanges when EXCHANGE is set, their pivot rows, and the products of their
// multipliers subtracted from every row below r0+w.
void complete_columns(const System& s, Index r0, Index w, Index t0, Index t1, bool exchange,
                      Workspace& ws, const LinsolBlocking& blocking) {
  if (w == 0 || t0 >= t1) return;
  const Index row0 = r0 + w;
  const Index rows_below = s.nt - row0;
  chain::pack_strips(w, w, s.a + r0 + r0 * s.nt, s.nt, ws.pivot_block.get());
  const Index chunks = (t1 - t0 + kColumnChunk - 1) / kColumnChunk;
  const bool parallel = (rows_below + w) * (t1 - t0) * w > blocking.parallel_work;
#pragma omp parallel if (parallel)
  {
    const RowShare mine = share_of_rows(rows_below);
    double* my_multipliers = ws.packed.get() + mine.begin * w;
    chain::pack_strips(mine.count, w, s.a + row0 + mine.begin + r0 * s.nt, s.nt,
                       my_multipliers);
#pragma omp for schedule(dynamic)
    for (Index c = 0; c < chunks; ++c) {
      const Index begin = t0 + c * kColumnChunk;
      for_each_run(s, begin, std::min(t1, begin + kColumnChunk), [&](double* first, Index n) {
        if (exchange) exchange_rows(s, r0, w, first, n, ws);
        solve_pivot_rows(s, r0, w, first, n, ws, blocking.vector_kernel);
      });
    }
    for_each_run(s, t0, t1, [&](double* first, Index n) {
      chain::subtract_products(mine.count, n, w, my_multipliers, first + r0, s.nt,
                               first + row0 + mine.begin, s.nt, blocking.vector_kernel);
    });
  }
}

// Factors columns c0..c1-1 of the panel k0..k1-1, whose entries have received every product
// of the pivot columns before c0: left half, its products for the right half, right half.
// Returns the column whose pivot fails the threshold, or -1.
Index factor_panel(const System& s, Index k0, Index k1, Index c0, Index c1, double eps,
                   Workspace& ws, const LinsolBlocking& blocking) {
  if (c1 - c0 <= blocking.leaf_width) return eliminate_leaf(s, k0, k1, c0, c1, eps, ws);
  const Index middle = c0 + (c1 - c0) / 2;
  const Index failed = factor_panel(s, k0, k1, c0, middle, eps, ws, blocking);
  if (failed >= 0) return failed;
  complete_columns(s, c0, middle - c0, middle, c1, false, ws, blocking);
  return factor_panel(s, k0, k1, middle, c1, eps, ws, blocking);
}

// Copies the normalised pivot rows, U(i,j) for j > i, to C1(j,i), so that back substitution
// walks each pivot row down a column.
void transpose_upper_into_lower(const System& s, Index parallel_work) {
  const Index tiles = (s.nt + kTransposeTile - 1) / kTransposeTile;
#pragma omp parallel for schedule(dynamic) if (s.nt * s.nt > parallel_work)
  for (Index jt = 0; jt < tiles; ++jt) {
    const Index j0 = jt * kTransposeTile;
    const Index j1 = std::min(s.nt, j0 + kTransposeTile);
    for (Index i0 = 0; i0 < j1; i0 += kTransposeTile) {
      for (Index j = j0; j < j1; ++j) {
        const Index i1 = std::min(j, i0 + kTransposeTile);
        for (Index i = i0; i < i1; ++i) s.a[j + i * s.nt] = s.a[i + j * s.nt];
      }
    }
  }
}

// RHS(i,l) := RHS(i,l) - U(i,j)*RHS(j,l) for j = i+1..nt-1 ascending, rows from the bottom;
// U(i,j) is read from C1(j,i).
void substitute_back(const System& s) {
  for (Index i = s.nt - 2; i >= 0; --i) {
    const double* pivot_row = s.a + i * s.nt;
    for (Index l = 0; l < s.nrhs; ++l) {
      double* x = s.rhs + l * s.nt;
      double value = x[i];
      for (Index j = i + 1; j < s.nt; ++j) value = value - pivot_row[j] * x[j];
      x[i] = value;
    }
  }
}

}  // namespace

void linsol_blocked(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
                    const double& EPS, std::int32_t& KWJ, const LinsolBlocking& blocking) {
  const System s{C1.data(), RHS.data(), NT, NRHS};
  LinsolBlocking sizes = blocking;
  sizes.panel_width = std::max<Index>(1, blocking.panel_width);
  sizes.leaf_width = std::max<Index>(1, blocking.leaf_width);
  Workspace ws(s.nt, std::min<Index>(sizes.panel_width, std::max<Index>(s.nt, 1)));
  for (Index k0 = 0; k0 < s.nt; k0 += sizes.panel_width) {
    const Index k1 = std::min(s.nt, k0 + sizes.panel_width);
    const Index failed = factor_panel(s, k0, k1, k0, k1, EPS, ws, sizes);
    if (failed >= 0) {
      complete_columns(s, k0, failed - k0, s.nt, s.nt + s.nrhs, true, ws, sizes);
      KWJ = 1;
      return;
    }
    complete_columns(s, k0, k1 - k0, k1, s.nt + s.nrhs, true, ws, sizes);
  }
  transpose_upper_into_lower(s, sizes.parallel_work);
  substitute_back(s);
  KWJ = 0;
}

void LINSOL(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
            const double& EPS, std::int32_t& KWJ) {
  linsol_blocked(NT, NRHS, C1, RHS, EPS, KWJ, LinsolBlocking{});
}

}  // namespace qiro
