#include "solver/sparse/sparse_lu.hpp"

#include <klu.h>

#include <algorithm>
#include <cmath>

#include "base/run_end.hpp"

namespace qiro {

namespace {

[[noreturn]] void no_storage() {
  throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                     "no storage for the factors of the sparse system");
}

// KLU's settings and objects, released through KLU.
//   btf       the permutation to block triangular form: the blocks are factored one by one
//             and a condition that fixes one unknown becomes a block of its own
//   ordering  COLAMD on the columns of each block, which bounds the fill whatever rows the
//             pivoting takes; the system has no good diagonal to order for (the row of a
//             condition at B sits with the rows of node 0)
//   tol       1: partial pivoting, every pivot the largest magnitude in its column
//   scale     2: every row divided by its largest magnitude, so that the pivots that the
//             threshold tests do not depend on the units of the rows
struct Klu {
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;

  Klu() {
    klu_defaults(&common);
    common.btf = 1;
    common.ordering = 1;
    common.tol = 1.0;
    common.scale = 2;
  }
  Klu(const Klu&) = delete;
  Klu& operator=(const Klu&) = delete;
  ~Klu() {
    if (numeric != nullptr) klu_free_numeric(&numeric, &common);
    if (symbolic != nullptr) klu_free_symbolic(&symbolic, &common);
  }
};

// The smallest magnitude on the diagonal of U: the pivots of the scaled matrix.
double smallest_pivot(const klu_numeric& numeric) {
  const double* diagonal = static_cast<const double*>(numeric.Udiag);
  double smallest = INFINITY;
  for (int k = 0; k < numeric.n; ++k) smallest = std::min(smallest, std::fabs(diagonal[k]));
  return smallest;
}

}  // namespace

bool solve_sparse_system(const SparseSystem& system, double EPS, std::vector<double>& x) {
  Klu klu;
  // KLU reads the matrix without changing it; its interface is not const-qualified.
  int* Ap = const_cast<int*>(system.Ap.data());
  int* Ai = const_cast<int*>(system.Ai.data());
  double* Ax = const_cast<double*>(system.Ax.data());
  klu.symbolic = klu_analyze(system.n, Ap, Ai, &klu.common);
  if (klu.symbolic == nullptr) no_storage();
  // A pivot that is exactly zero ends the factorisation without factors.
  klu.numeric = klu_factor(Ap, Ai, Ax, klu.symbolic, &klu.common);
  if (klu.numeric == nullptr) {
    if (klu.common.status == KLU_SINGULAR) return false;
    no_storage();
  }
  if (!(smallest_pivot(*klu.numeric) > EPS)) return false;
  x = system.b;
  if (!klu_solve(klu.symbolic, klu.numeric, system.n, 1, x.data(), &klu.common)) no_storage();
  return true;
}

}  // namespace qiro
