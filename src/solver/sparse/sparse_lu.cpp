#include "solver/sparse/sparse_lu.hpp"

#include <klu.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "base/run_end.hpp"

namespace qiro {

namespace {

[[noreturn]] void no_storage() {
  throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                     "no storage for the factors of the sparse system");
}

// KLU's ordering function for a diagonal block: nested dissection of its graph of A^T*A. No
// exception may pass through KLU: a block whose order does not fit in storage returns 0, on
// which KLU gives up the analysis. Otherwise returns a lower bound of the entries of L, from
// which KLU sizes the first storage of the block's factors (and grows it as they need).
int order_block_by_nested_dissection(int n, int* Ap, int* Ai, int* perm, klu_common*) {
  try {
    order_by_nested_dissection(n, Ap, Ai, perm);
    return std::max(n, Ap[n]);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return 0;
}

// KLU's settings and objects, released through KLU.
//   btf       the permutation to block triangular form: the blocks are factored one by one
//             and a condition that fixes one unknown becomes a block of its own
//   ordering  the column order of each block: COLAMD (1), or nested dissection through the
//             ordering function (3). Both order columns for any choice of pivot rows: the
//             system has no good diagonal to order for (the row of a condition at B sits
//             with the rows of node 0)
//   tol       1: partial pivoting, every pivot the largest magnitude in its column
//   scale     2: every row divided by its largest magnitude, so that the pivots that the
//             threshold tests do not depend on the units of the rows
struct Klu {
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;

  explicit Klu(ColumnOrdering ordering) {
    klu_defaults(&common);
    common.btf = 1;
    if (ordering == ColumnOrdering::kNestedDissection) {
      common.ordering = 3;
      common.user_order = order_block_by_nested_dissection;
    } else {
      common.ordering = 1;
    }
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

bool solve_sparse_system(const SparseSystem& system, double EPS, ColumnOrdering ordering,
                         std::vector<double>& x) {
  Klu klu(ordering);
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

bool solve_sparse_system(const SparseSystem& system, double EPS, std::vector<double>& x) {
  return solve_sparse_system(system, EPS, choose_column_ordering(system), x);
}

}  // namespace qiro
