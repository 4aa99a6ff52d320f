#include "solver/local_rules/multifrontal_libraries.hpp"

#if QIRO_LIBRARIES_ON_DEMAND
#include <dlfcn.h>
#include <metis.h>

#include <exception>
#include <string>

#include "base/run_end.hpp"

// The BLAS routines of UMFPACK's fronts beside dgemm_, as UMFPACK declares them.
extern "C" {
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy);
void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx,
           const double* y, const int* incy, double* a, const int* lda);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag,
            const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            double* b, const int* ldb);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n,
            const double* a, const int* lda, double* x, const int* incx);
}
#endif

namespace qiro {

#if QIRO_LIBRARIES_ON_DEMAND

namespace {

// The routines of the two libraries, as the process has loaded them.
struct Routines {
  decltype(&METIS_NodeND) node_nd;
  decltype(&METIS_ComputeVertexSeparator) vertex_separator;
  decltype(&dgemm_) dgemm;
  decltype(&dgemv_) dgemv;
  decltype(&dger_) dger;
  decltype(&dtrsm_) dtrsm;
  decltype(&dtrsv_) dtrsv;
};

[[noreturn]] void cannot_load(const char* file, const char* what) {
  throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, file,
                     std::string("cannot load the library: ") + what);
}

// The library FILE, loaded with every symbol bound at once and kept to itself: its routines
// are reached through the handle alone.
void* open_library(const char* file) {
  void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) cannot_load(file, ::dlerror());
  return library;
}

template <class Routine>
void find(void* library, const char* file, const char* name, Routine& routine) {
  void* address = ::dlsym(library, name);
  if (address == nullptr) cannot_load(file, (std::string("no routine ") + name).c_str());
  routine = reinterpret_cast<Routine>(address);
}

Routines load_routines() {
  Routines routines{};
  void* metis = open_library(QIRO_METIS_FILE);
  find(metis, QIRO_METIS_FILE, "METIS_NodeND", routines.node_nd);
  find(metis, QIRO_METIS_FILE, "METIS_ComputeVertexSeparator", routines.vertex_separator);
  void* blas = open_library(QIRO_BLAS_FILE);
  find(blas, QIRO_BLAS_FILE, "dgemm_", routines.dgemm);
  find(blas, QIRO_BLAS_FILE, "dgemv_", routines.dgemv);
  find(blas, QIRO_BLAS_FILE, "dger_", routines.dger);
  find(blas, QIRO_BLAS_FILE, "dtrsm_", routines.dtrsm);
  find(blas, QIRO_BLAS_FILE, "dtrsv_", routines.dtrsv);
  return routines;
}

// Loaded at the first call, once in the process; a failure is thrown, and the next call tries
// again.
const Routines& routines() {
  static const Routines loaded = load_routines();
  return loaded;
}

// The routines for a call from UMFPACK or CHOLMOD, which come only after
// load_multifrontal_libraries has loaded them. No exception may pass through their frames, so
// a failure here (a call before that load, which would have thrown) ends the process.
const Routines& loaded_routines() noexcept {
  try {
    return routines();
  } catch (...) {
    std::terminate();
  }
}

}  // namespace

void load_multifrontal_libraries() { static_cast<void>(routines()); }

#else

void load_multifrontal_libraries() {}

#endif

}  // namespace qiro

#if QIRO_LIBRARIES_ON_DEMAND

int METIS_NodeND(idx_t* nvtxs, idx_t* xadj, idx_t* adjncy, idx_t* vwgt, idx_t* options,
                 idx_t* perm, idx_t* iperm) {
  return qiro::loaded_routines().node_nd(nvtxs, xadj, adjncy, vwgt, options, perm, iperm);
}

int METIS_ComputeVertexSeparator(idx_t* nvtxs, idx_t* xadj, idx_t* adjncy, idx_t* vwgt,
                                 idx_t* options, idx_t* sepsize, idx_t* part) {
  return qiro::loaded_routines().vertex_separator(nvtxs, xadj, adjncy, vwgt, options, sepsize,
                                                  part);
}

void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b,
            const int* ldb, const double* beta, double* c, const int* ldc) {
  qiro::loaded_routines().dgemm(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy) {
  qiro::loaded_routines().dgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx,
           const double* y, const int* incy, double* a, const int* lda) {
  qiro::loaded_routines().dger(m, n, alpha, x, incx, y, incy, a, lda);
}

void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag,
            const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            double* b, const int* ldb) {
  qiro::loaded_routines().dtrsm(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n,
            const double* a, const int* lda, double* x, const int* incx) {
  qiro::loaded_routines().dtrsv(uplo, trans, diag, n, a, lda, x, incx);
}

#endif
