// The back substitution carries its vectors side by side in registers, each with its own
// chain of subtractions in the order of the plain loop; the transposed solve takes its rows
// in blocks, the columns right of a block shared out among threads, every v(j) still receiving
// its terms in ascending i.
#include "kernels/linsol/upper_solves.hpp"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "kernels/linsol/columns.hpp"

namespace qiro::upper_solves {

namespace {

// Vectors that one pass of the back substitution carries at most.
constexpr Index kPassVectors = 4;
// Order from which the transposed solve shares out its columns among threads, the rows of a
// block at least and the blocks of the order at most, and the columns of a thread's task.
constexpr Index kParallelOrder = 1024;
constexpr Index kBlockRows = 64;
constexpr Index kBlocks = 32;
constexpr Index kTaskColumns = 512;

// The back substitution of COUNT vectors in one pass over the rows.
template <Index Count>
void substitute_pass(Index nt, const double* a, const UpperVector* vectors) {
  double* x[Count];
  for (Index c = 0; c < Count; ++c) x[c] = vectors[c].x;
  for (Index i = nt - 1; i >= 0; --i) {
    const double* row = a + i * nt;
    double value[Count];
    for (Index c = 0; c < Count; ++c) {
      value[c] = vectors[c].pivot_diagonal ? x[c][i] / row[i] : x[c][i];
    }
    for (Index j = i + 1; j < nt; ++j) {
      const double u = row[j];
      for (Index c = 0; c < Count; ++c) value[c] = value[c] - u * x[c][j];
    }
    for (Index c = 0; c < Count; ++c) x[c][i] = value[c];
  }
}

// v(j) := v(j) - C1(j,i)*pv(i) for the rows i = i0..i1-1 in ascending order and the columns
// j = j0..j1-1, all j beyond the rows.
void subtract_rows(Index nt, const double* a, Index i0, Index i1, const double* pv, Index j0,
                   Index j1, double* v) {
  for (Index i = i0; i < i1; ++i) {
    columns::subtract_multiple(j1 - j0, v + j0, a + i * nt + j0, pv[i - i0], false);
  }
}

// The unknowns i0..i1-1 of the transposed solve, each taken out of the rest of the block
// (columns up to i1) as soon as it is known; PV(i-i0) receives p(i)*v(i).
void solve_block(Index nt, const double* a, Index i0, Index i1, double* v, double* pv) {
  for (Index i = i0; i < i1; ++i) {
    const double p = a[i + i * nt];
    v[i] = v[i] / p;
    pv[i - i0] = p * v[i];
    subtract_rows(nt, a, i, i + 1, pv + (i - i0), i + 1, i1, v);
  }
}

}  // namespace

void substitute_back(Index nt, const double* a, const UpperVector* vectors, Index count) {
  for (Index first = 0; first < count; first += kPassVectors) {
    switch (std::min(kPassVectors, count - first)) {
      case 1: substitute_pass<1>(nt, a, vectors + first); break;
      case 2: substitute_pass<2>(nt, a, vectors + first); break;
      case 3: substitute_pass<3>(nt, a, vectors + first); break;
      default: substitute_pass<4>(nt, a, vectors + first); break;
    }
  }
}

void solve_transposed(Index nt, const double* a, double* v) {
  const int threads = nt >= kParallelOrder ? omp_get_max_threads() : 1;
  const Index block = std::max(kBlockRows, (nt + kBlocks - 1) / kBlocks);
  std::vector<double> pv(static_cast<std::size_t>(std::min(nt, block)));
  if (threads <= 1) {
    for (Index i0 = 0; i0 < nt; i0 += block) {
      const Index i1 = std::min(nt, i0 + block);
      solve_block(nt, a, i0, i1, v, pv.data());
      subtract_rows(nt, a, i0, i1, pv.data(), i1, nt, v);
    }
    return;
  }
#pragma omp parallel num_threads(threads)
  for (Index i0 = 0; i0 < nt; i0 += block) {
    const Index i1 = std::min(nt, i0 + block);
#pragma omp single
    solve_block(nt, a, i0, i1, v, pv.data());
    const Index tasks = (nt - i1 + kTaskColumns - 1) / kTaskColumns;
#pragma omp for schedule(dynamic)
    for (Index t = 0; t < tasks; ++t) {
      const Index j0 = i1 + t * kTaskColumns;
      subtract_rows(nt, a, i0, i1, pv.data(), j0, std::min(nt, j0 + kTaskColumns), v);
    }
  }
}

}  // namespace qiro::upper_solves
