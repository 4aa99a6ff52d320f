// The shared libraries that only the multifrontal solve calls: METIS, whose nested-dissection
// orders CHOLMOD computes for UMFPACK, and the serial build of OpenBLAS, whose products make
// up UMFPACK's updates of its fronts. A program loads them when a solve first needs them, so
// that the dynamic loader maps and relocates neither, nor runs OpenBLAS's start-up, at every
// start of a run that never factors a multifrontal system (doc/performance.md, start-up). The
// routines that UMFPACK and CHOLMOD call by name (METIS_NodeND, dgemm_, ...) are defined here
// and hand each call to the routine of the library. A build that links the libraries instead
// (a shared module, or where their files are not known) loads nothing.
#pragma once

namespace qiro {

// Loads METIS and the BLAS, once in the process; from then on every call of UMFPACK, CHOLMOD
// and the solver to them reaches their routines. Throws RunTimeError F6414 (OPEN) naming the
// library that cannot be loaded or that lacks one of the routines.
void load_multifrontal_libraries();

}  // namespace qiro

// The BLAS's product C = alpha*A*B + beta*C.
extern "C" void dgemm_(const char* transa, const char* transb, const int* m, const int* n,
                       const int* k, const double* alpha, const double* a, const int* lda,
                       const double* b, const int* ldb, const double* beta, double* c,
                       const int* ldc);
