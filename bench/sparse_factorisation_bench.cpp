// The factorisation and solve of one local-rule system by the sparse direct solvers that
// Debian ships, for the choice of the program's own (sparse_lu.cpp). The system comes from
// the file that sparse_stages_NAME writes; nothing of the program is linked (its UMFPACK
// settings come from a header), so that each solver takes the system's shared BLAS
// (libblas.so.3: the serial or the threaded OpenBLAS, as the library search path chooses, its
// threads OPENBLAS_NUM_THREADS).
//
//   sparse_factorisation_bench SYSTEM-FILE SOLVER
//
// SOLVER: umfpack (the settings of the program: unsymmetric strategy, CHOLMOD's order, partial
// pivoting, rows scaled by their largest magnitude, no refinement), spqr (SuiteSparseQR,
// its default order of A^T*A), mumps (MUMPS's sequential build: METIS order of A+A^T, partial
// pivoting threshold 1, its own column permutation and scaling), mumps-amd (the same with the
// approximate minimum degree order). Prints "SOLVER analysis SECONDS factorisation SECONDS solve SECONDS residual
// R", R the largest |A*x - b| over the largest |b|.
#include <cholmod.h>
#include <dmumps_c.h>
#include <umfpack.h>
#include <SuiteSparseQR_C.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lap.hpp"

#include "solver/local_rules/umfpack_settings.hpp"

namespace {

struct System {
  std::int64_t n = 0;
  std::vector<std::int32_t> Ap, Ai;
  std::vector<double> Ax, b;
};

template <class T>
void read_all(std::FILE* file, std::vector<T>& v, std::int64_t count) {
  v.resize(static_cast<std::size_t>(count));
  if (std::fread(v.data(), sizeof(T), v.size(), file) != v.size()) {
    throw std::runtime_error("the system file is short");
  }
}

System read_system(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) throw std::runtime_error("cannot open the system file");
  std::vector<std::int64_t> counts;
  read_all(file, counts, 2);
  System s;
  s.n = counts[0];
  read_all(file, s.Ap, s.n + 1);
  read_all(file, s.Ai, counts[1]);
  read_all(file, s.Ax, counts[1]);
  read_all(file, s.b, s.n);
  std::fclose(file);
  return s;
}

double residual(const System& s, const std::vector<double>& x) {
  std::vector<double> r(s.b);
  for (std::int64_t c = 0; c < s.n; ++c) {
    for (std::int32_t e = s.Ap[c]; e < s.Ap[c + 1]; ++e) r[s.Ai[e]] -= s.Ax[e] * x[c];
  }
  double largest_r = 0, largest_b = 0;
  for (std::int64_t i = 0; i < s.n; ++i) {
    largest_r = std::max(largest_r, std::fabs(r[i]));
    largest_b = std::max(largest_b, std::fabs(s.b[i]));
  }
  return largest_r / largest_b;
}

struct Times {
  double analysis = 0, factorisation = 0, solve = 0;
};

Times by_umfpack(const System& s, std::vector<double>& x) {
  const std::vector<SuiteSparse_long> Ap(s.Ap.begin(), s.Ap.end());
  const std::vector<SuiteSparse_long> Ai(s.Ai.begin(), s.Ai.end());
  double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
  qiro::set_umfpack_settings(control);
  Times t;
  Lap lap;
  void* symbolic = nullptr;
  void* numeric = nullptr;
  if (umfpack_dl_symbolic(s.n, s.n, Ap.data(), Ai.data(), s.Ax.data(), &symbolic, control,
                          info) != UMFPACK_OK) {
    throw std::runtime_error("umfpack_dl_symbolic failed");
  }
  t.analysis = lap.next();
  if (umfpack_dl_numeric(Ap.data(), Ai.data(), s.Ax.data(), symbolic, &numeric, control,
                         info) != UMFPACK_OK) {
    throw std::runtime_error("umfpack_dl_numeric failed");
  }
  t.factorisation = lap.next();
  x.assign(static_cast<std::size_t>(s.n), 0.0);
  if (umfpack_dl_solve(UMFPACK_A, Ap.data(), Ai.data(), s.Ax.data(), x.data(), s.b.data(),
                       numeric, control, info) != UMFPACK_OK) {
    throw std::runtime_error("umfpack_dl_solve failed");
  }
  t.solve = lap.next();
  std::fprintf(stderr, "umfpack: %.3g flops, %.3g entries of L and U\n", info[UMFPACK_FLOPS],
               info[UMFPACK_LNZ] + info[UMFPACK_UNZ]);
  umfpack_dl_free_numeric(&numeric);
  umfpack_dl_free_symbolic(&symbolic);
  return t;
}

Times by_spqr(const System& s, std::vector<double>& x) {
  cholmod_common cc;
  cholmod_l_start(&cc);
  cholmod_sparse* A = cholmod_l_allocate_sparse(s.n, s.n, s.Ai.size(), 1, 1, 0, CHOLMOD_REAL, &cc);
  auto* p = static_cast<SuiteSparse_long*>(A->p);
  auto* i = static_cast<SuiteSparse_long*>(A->i);
  std::copy(s.Ap.begin(), s.Ap.end(), p);
  std::copy(s.Ai.begin(), s.Ai.end(), i);
  std::copy(s.Ax.begin(), s.Ax.end(), static_cast<double*>(A->x));
  cholmod_dense* B = cholmod_l_allocate_dense(s.n, 1, s.n, CHOLMOD_REAL, &cc);
  std::copy(s.b.begin(), s.b.end(), static_cast<double*>(B->x));
  Times t;
  Lap lap;
  SuiteSparseQR_C_factorization* QR =
      SuiteSparseQR_C_symbolic(SPQR_ORDERING_DEFAULT, 0, A, &cc);
  if (QR == nullptr) throw std::runtime_error("SuiteSparseQR_C_symbolic failed");
  t.analysis = lap.next();
  if (!SuiteSparseQR_C_numeric(SPQR_DEFAULT_TOL, A, QR, &cc)) {
    throw std::runtime_error("SuiteSparseQR_C_numeric failed");
  }
  t.factorisation = lap.next();
  // x = E * (R \ (Q' * b))
  cholmod_dense* Y = SuiteSparseQR_C_qmult(SPQR_QTX, QR, B, &cc);
  cholmod_dense* X = SuiteSparseQR_C_solve(SPQR_RETX_EQUALS_B, QR, Y, &cc);
  if (X == nullptr) throw std::runtime_error("SuiteSparseQR_C_solve failed");
  t.solve = lap.next();
  const double* xv = static_cast<const double*>(X->x);
  x.assign(xv, xv + s.n);
  std::fprintf(stderr, "spqr: %.3g flops, %.3g entries of R\n", cc.SPQR_flopcount,
               static_cast<double>(cc.SPQR_istat[0]));
  cholmod_l_free_dense(&X, &cc);
  cholmod_l_free_dense(&Y, &cc);
  SuiteSparseQR_C_free(&QR, &cc);
  cholmod_l_free_dense(&B, &cc);
  cholmod_l_free_sparse(&A, &cc);
  cholmod_l_finish(&cc);
  return t;
}

// ORDERING: MUMPS's ICNTL(7), 0 AMD, 5 METIS.
Times by_mumps(const System& s, int ordering, std::vector<double>& x) {
  DMUMPS_STRUC_C id{};
  id.comm_fortran = -987654;  // USE_COMM_WORLD, ignored by the sequential build
  id.par = 1;
  id.sym = 0;
  id.job = -1;
  dmumps_c(&id);
  // Coordinates from 1; the right-hand side is overwritten by the solution.
  std::vector<MUMPS_INT> irn(s.Ai.size()), jcn(s.Ai.size());
  for (std::int64_t c = 0; c < s.n; ++c) {
    for (std::int32_t e = s.Ap[c]; e < s.Ap[c + 1]; ++e) {
      irn[e] = s.Ai[e] + 1;
      jcn[e] = static_cast<MUMPS_INT>(c + 1);
    }
  }
  std::vector<double> a(s.Ax), rhs(s.b);
  id.n = static_cast<MUMPS_INT>(s.n);
  id.nnz = static_cast<MUMPS_INT8>(s.Ai.size());
  id.irn = irn.data();
  id.jcn = jcn.data();
  id.a = a.data();
  id.rhs = rhs.data();
  id.icntl[0] = -1;  // no messages
  id.icntl[1] = -1;
  id.icntl[2] = -1;
  id.icntl[3] = 0;
  id.icntl[6] = ordering;
  id.icntl[13] = 60;  // room for delayed pivots
  id.cntl[0] = 1.0;   // partial pivoting
  Times t;
  Lap lap;
  id.job = 1;
  dmumps_c(&id);
  if (id.infog[0] < 0) throw std::runtime_error("MUMPS analysis failed");
  t.analysis = lap.next();
  id.job = 2;
  dmumps_c(&id);
  if (id.infog[0] < 0) throw std::runtime_error("MUMPS factorisation failed");
  t.factorisation = lap.next();
  id.job = 3;
  dmumps_c(&id);
  if (id.infog[0] < 0) throw std::runtime_error("MUMPS solve failed");
  t.solve = lap.next();
  std::fprintf(stderr, "mumps: %.3g flops, %.3g entries of the factors\n", id.rinfog[2],
               static_cast<double>(id.infog[28]));
  x = rhs;
  id.job = -2;
  dmumps_c(&id);
  return t;
}

std::uint64_t hash_of_bits(const std::vector<double>& x) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const double value : x) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int byte = 0; byte < 8; ++byte) {
      hash = (hash ^ ((bits >> (8 * byte)) & 0xFF)) * 1099511628211ULL;
    }
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SYSTEM-FILE umfpack|spqr|mumps|mumps-amd\n", argv[0]);
    return 2;
  }
  const System s = read_system(argv[1]);
  const std::string solver = argv[2];
  std::vector<double> x;
  Times t;
  if (solver == "umfpack") {
    t = by_umfpack(s, x);
  } else if (solver == "spqr") {
    t = by_spqr(s, x);
  } else if (solver == "mumps") {
    t = by_mumps(s, 5, x);
  } else if (solver == "mumps-amd") {
    t = by_mumps(s, 0, x);
  } else {
    std::fprintf(stderr, "unknown solver %s\n", argv[2]);
    return 2;
  }
  std::printf("%s analysis %.6f factorisation %.6f solve %.6f residual %.3g bits %016llx\n",
              solver.c_str(), t.analysis, t.factorisation, t.solve, residual(s, x),
              static_cast<unsigned long long>(hash_of_bits(x)));
  return 0;
}
