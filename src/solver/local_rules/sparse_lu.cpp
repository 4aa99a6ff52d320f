#include "solver/local_rules/sparse_lu.hpp"

#include <klu.h>
#include <sys/mman.h>
#include <umfpack.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/run_end.hpp"
#include "solver/local_rules/multifrontal_libraries.hpp"
#include "solver/local_rules/umfpack_settings.hpp"
#include "solver/storage.hpp"

namespace qiro {

namespace {

// Fewest unknowns per node for which the multifrontal solve is the faster.
constexpr std::int32_t kMultifrontalWidth = 40;

[[noreturn]] void no_storage() {
  throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                     "no storage for the factors of the sparse system");
}

// The address space that the BLAS's work buffer takes (OpenBLAS's 128 MiB and a margin).
constexpr std::size_t kBlasBufferBytes = std::size_t{160} << 20;

// Has the BLAS take its work buffer now, before the factorisation fills the address space.
// OpenBLAS maps the buffer at its first product and keeps it for every later one; a mapping
// that fails inside the factorisation is retried without end. The room for it is tried first,
// so that a run without it ends with the storage error instead.
void reserve_blas_buffer() {
  void* room = ::mmap(nullptr, kBlasBufferBytes, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) no_storage();
  ::munmap(room, kBlasBufferBytes);
  // A product above the BLAS's small-matrix sizes, which take no buffer.
  constexpr int n = 256;
  const std::vector<double> a(n * n, 1.0);
  std::vector<double> c(n * n, 0.0);
  const double one = 1.0, zero = 0.0;
  dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, a.data(), &n, &zero, c.data(), &n);
}

// Throws F6773 when the factors of SIZE bytes (as the analysis of the system bounds them)
// exceed the memory the run may use.
void require_factor_storage(double size) {
  require_bytes(size, "the factors of the sparse system");
}

// KLU's settings and objects, released through KLU.
//   btf       the permutation to block triangular form: the blocks are factored one by one
//             and a condition that fixes one unknown becomes a block of its own
//   ordering  1: COLAMD, a column order for any choice of pivot rows (the system has no good
//             diagonal to order for: the row of a condition at B sits with the rows of node 0)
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

// The smallest magnitude among the N pivots in DIAGONAL.
double smallest_magnitude(const double* diagonal, std::int64_t n) {
  double smallest = INFINITY;
  for (std::int64_t k = 0; k < n; ++k) smallest = std::min(smallest, std::fabs(diagonal[k]));
  return smallest;
}

bool solve_left_looking(const SparseSystem& system, double EPS, std::vector<double>& x,
                        double& condition) {
  Klu klu;
  // KLU reads the matrix without changing it; its interface is not const-qualified.
  int* Ap = const_cast<int*>(system.Ap.data());
  int* Ai = const_cast<int*>(system.Ai.data());
  double* Ax = const_cast<double*>(system.Ax.data());
  klu.symbolic = klu_analyze(system.n, Ap, Ai, &klu.common);
  if (klu.symbolic == nullptr) no_storage();
  require_factor_storage((klu.symbolic->lnz + klu.symbolic->unz) * (sizeof(double) + sizeof(int)));
  // A pivot that is exactly zero ends the factorisation without factors.
  klu.numeric = klu_factor(Ap, Ai, Ax, klu.symbolic, &klu.common);
  if (klu.numeric == nullptr) {
    if (klu.common.status == KLU_SINGULAR) return false;
    no_storage();
  }
  // The diagonal of U holds the pivots of the scaled matrix.
  const double* pivots = static_cast<const double*>(klu.numeric->Udiag);
  if (!(smallest_magnitude(pivots, klu.numeric->n) > EPS)) return false;
  // Hager's estimate with Higham's refinements, from the factors.
  if (!klu_condest(Ap, Ax, klu.symbolic, klu.numeric, &klu.common)) no_storage();
  condition = klu.common.condest;
  x = system.b;
  if (!klu_solve(klu.symbolic, klu.numeric, system.n, 1, x.data(), &klu.common)) no_storage();
  return true;
}

// UMFPACK's settings (umfpack_settings.hpp) and objects, released through UMFPACK; its 64-bit
// interface, because the factors of a large system outgrow the 32-bit one's storage long
// before the system outgrows 32-bit indices (the heat chain of 100 cells at N = 10,000
// already does).
struct Umfpack {
  double control[UMFPACK_CONTROL];
  double info[UMFPACK_INFO];
  void* symbolic = nullptr;
  void* numeric = nullptr;

  Umfpack() { set_umfpack_settings(control); }
  Umfpack(const Umfpack&) = delete;
  Umfpack& operator=(const Umfpack&) = delete;
  ~Umfpack() {
    if (numeric != nullptr) umfpack_dl_free_numeric(&numeric);
    if (symbolic != nullptr) umfpack_dl_free_symbolic(&symbolic);
  }
};

bool solve_multifrontal(const SparseSystem& system, double EPS, std::vector<double>& x,
                        double& condition) {
  const std::vector<SuiteSparse_long> Ap(system.Ap.begin(), system.Ap.end());
  const std::vector<SuiteSparse_long> Ai(system.Ai.begin(), system.Ai.end());
  const double* Ax = system.Ax.data();
  load_multifrontal_libraries();
  Umfpack umfpack;
  reserve_blas_buffer();
  if (umfpack_dl_symbolic(system.n, system.n, Ap.data(), Ai.data(), Ax, &umfpack.symbolic,
                          umfpack.control, umfpack.info) != UMFPACK_OK) {
    no_storage();
  }
  require_factor_storage(umfpack.info[UMFPACK_PEAK_MEMORY_ESTIMATE] *
                         umfpack.info[UMFPACK_SIZE_OF_UNIT]);
  // A zero pivot, or none at all for a column, leaves factors with zeros on the diagonal.
  const SuiteSparse_long status = umfpack_dl_numeric(Ap.data(), Ai.data(), Ax, umfpack.symbolic,
                                                     &umfpack.numeric, umfpack.control,
                                                     umfpack.info);
  if (status != UMFPACK_OK && status != UMFPACK_WARNING_singular_matrix) no_storage();
  umfpack_dl_free_symbolic(&umfpack.symbolic);
  // The diagonal of U holds the pivots of the scaled matrix.
  std::vector<double> pivots(static_cast<std::size_t>(system.n));
  if (umfpack_dl_get_numeric(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, pivots.data(), nullptr, nullptr,
                             umfpack.numeric) != UMFPACK_OK) {
    no_storage();
  }
  if (!(smallest_magnitude(pivots.data(), system.n) > EPS)) return false;
  // UMFPACK's reciprocal condition estimate: the smallest pivot over the largest.
  condition = 1 / umfpack.info[UMFPACK_RCOND];
  x.assign(static_cast<std::size_t>(system.n), 0.0);
  if (umfpack_dl_solve(UMFPACK_A, Ap.data(), Ai.data(), Ax, x.data(), system.b.data(),
                       umfpack.numeric, umfpack.control, umfpack.info) != UMFPACK_OK) {
    no_storage();
  }
  return true;
}

}  // namespace

SparseFactorisation choose_factorisation(const SparseSystem& system) {
  return system.per_node >= kMultifrontalWidth ? SparseFactorisation::kMultifrontal
                                               : SparseFactorisation::kLeftLooking;
}

bool solve_sparse_system(const SparseSystem& system, double EPS,
                         SparseFactorisation factorisation, std::vector<double>& x,
                         double& condition) {
  if (factorisation == SparseFactorisation::kMultifrontal) {
    return solve_multifrontal(system, EPS, x, condition);
  }
  return solve_left_looking(system, EPS, x, condition);
}

bool solve_sparse_system(const SparseSystem& system, double EPS, std::vector<double>& x,
                         double& condition) {
  return solve_sparse_system(system, EPS, choose_factorisation(system), x, condition);
}

}  // namespace qiro
