// The back substitution carries its vectors side by side in registers, each with its own
// chain of subtractions in the order of the plain loop; the transposed solve takes each row out
// of the unknowns below it with the vectorised column operation of the elimination.
#include "kernels/linsol/upper_solves.hpp"

#include <algorithm>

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
  for (Index i = 0; i < nt; ++i) {
    const double* row = a + i * nt;
    const double p = row[i];
    v[i] = v[i] / p;
    const double pv = p * v[i];
    columns::subtract_multiple(nt - i - 1, v + i + 1, row + i + 1, pv, false);
  }
}

}  // namespace qiro::upper_solves
