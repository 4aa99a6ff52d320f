// The back substitution carries its vectors side by side in registers, each with its own
// chain of subtractions in the order of the plain loop, and on a team each thread carries its
// own vectors; the transposed solve takes each row out of the unknowns below it with the
// vectorised column operation of the elimination, the unknowns shared out among the team.
#include "kernels/linsol/upper_solves.hpp"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "base/process_limits.hpp"
#include "kernels/linsol/columns.hpp"

namespace qiro::upper_solves {

namespace {

// Vectors that one pass of the back substitution carries at most.
constexpr Index kPassVectors = 4;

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

// The back substitution of COUNT vectors on one thread, in passes of at most kPassVectors.
void substitute_on_one_thread(Index nt, const double* a, const UpperVector* vectors,
                              Index count) {
  for (Index first = 0; first < count; first += kPassVectors) {
    switch (std::min(kPassVectors, count - first)) {
      case 1: substitute_pass<1>(nt, a, vectors + first); break;
      case 2: substitute_pass<2>(nt, a, vectors + first); break;
      case 3: substitute_pass<3>(nt, a, vectors + first); break;
      default: substitute_pass<4>(nt, a, vectors + first); break;
    }
  }
}

// Unknowns of the transposed solve whose rows of the factor are taken out of the unknowns
// below them together: the block's own unknowns on one thread, then those below the block
// shared out among the team.
constexpr Index kTransposedBlock = 256;

// The threads of a team sized for a pass over a factor of order NT: none beyond the first
// below kSmallestTeamOrder, at most WANTED.
int team_for_order(Index nt, Index wanted) {
  if (nt < kSmallestTeamOrder) return 1;
  return static_cast<int>(std::clamp<Index>(wanted, 1, omp_get_max_threads()));
}

// Rows i0..i1-1 of the transposed solve within their block, on one thread: v(i) := v(i)/p(i),
// pv(i) = p(i)*v(i) into PV (from PV[0]), and the later unknowns of the block reduced by the
// rest of row i.
void solve_diagonal_block(Index nt, const double* a, double* v, Index i0, Index i1, double* pv) {
  for (Index i = i0; i < i1; ++i) {
    const double* row = a + i * nt;
    const double p = row[i];
    v[i] = v[i] / p;
    pv[i - i0] = p * v[i];
    columns::subtract_multiple(i1 - i - 1, v + i + 1, row + i + 1, pv[i - i0], false);
  }
}

// Unknowns k0..k1-1 (below block i0..i1-1) reduced by the rows of the block, i ascending.
void reduce_by_block(Index nt, const double* a, double* v, Index i0, Index i1, const double* pv,
                     Index k0, Index k1) {
  for (Index i = i0; i < i1; ++i) {
    columns::subtract_multiple(k1 - k0, v + k0, a + k0 + i * nt, pv[i - i0], false);
  }
}

}  // namespace

void substitute_back(Index nt, const double* a, const UpperVector* vectors, Index count) {
  const int threads = team_for_order(nt, count);
  if (threads == 1) {
    substitute_on_one_thread(nt, a, vectors, count);
    return;
  }
#pragma omp parallel num_threads(threads)
  {
    const Index team = omp_get_num_threads();
    const Index me = omp_get_thread_num();
    const Index first = count * me / team;
    substitute_on_one_thread(nt, a, vectors + first, count * (me + 1) / team - first);
  }
}

void solve_transposed(Index nt, const double* a, double* v) {
  // Each block ends at a meeting of the team, which waits for a thread that another process
  // holds: the team is the processors free as the solve starts (others may have taken some
  // since the elimination began), none beside this thread for a factor of one block.
  const int threads =
      nt > kTransposedBlock ? std::min(omp_get_max_threads(), free_processors()) : 1;
  std::vector<double> pv(static_cast<std::size_t>(std::min(nt, kTransposedBlock)));
#pragma omp parallel num_threads(threads) if (threads > 1)
  {
    const Index team = omp_get_num_threads();
    const Index me = omp_get_thread_num();
    for (Index i0 = 0; i0 < nt; i0 += kTransposedBlock) {
      const Index i1 = std::min(nt, i0 + kTransposedBlock);
#pragma omp single
      solve_diagonal_block(nt, a, v, i0, i1, pv.data());
      const Index below = nt - i1;
      reduce_by_block(nt, a, v, i0, i1, pv.data(), i1 + below * me / team,
                      i1 + below * (me + 1) / team);
#pragma omp barrier
    }
  }
}

}  // namespace qiro::upper_solves
