// The settings of UMFPACK for the multifrontal solve of the local-rule system, in a header of
// their own so that the comparison of sparse solvers (bench/sparse_factorisation_bench.cpp),
// which links nothing of the program, factors with the same ones.
//   STRATEGY         unsymmetric: columns ordered for any choice of pivot rows, as for KLU
//   ORDERING         CHOLMOD: COLAMD, and METIS nested dissection of A^T*A where COLAMD's
//                    order fills much (a grid of many unknowns by many nodes)
//   PIVOT_TOLERANCE  1: partial pivoting, every pivot the largest magnitude in its column
//   SCALE            every row divided by its largest magnitude, as for KLU
//   IRSTEP           0: the solution of the factored system without iterative refinement,
//                    as the left-looking solve and the dense solve give it
#pragma once

#include <umfpack.h>

namespace qiro {

// Sets CONTROL (UMFPACK_CONTROL entries) to UMFPACK's defaults with the settings above.
inline void set_umfpack_settings(double* control) {
  umfpack_dl_defaults(control);
  control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_UNSYMMETRIC;
  control[UMFPACK_ORDERING] = UMFPACK_ORDERING_CHOLMOD;
  control[UMFPACK_PIVOT_TOLERANCE] = 1.0;
  control[UMFPACK_SCALE] = UMFPACK_SCALE_MAX;
  control[UMFPACK_IRSTEP] = 0;
}

}  // namespace qiro
