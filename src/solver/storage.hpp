// The storage of a solve, counted before any of it is taken, against the memory the run may
// use: a run that cannot hold its tables is refused before its report is begun, rather than
// killed by the system part-way.
#pragma once

#include <cstdint>

namespace qiro {

// The bytes that one solve holds, by kind.
struct SolveStorage {
  // Every table TORVEX creates, for the whole solve: KEQ, PEQ, FEQ, BCODE, BCOEF, BVAL, BNODE,
  // C1, RHS, AINT, XPOW, YSOL, VEC and WRK.
  double tables = 0;
  // The powers of AINT that the collocation rows keep while they are built: AINT^2..AINT^MM,
  // each (0:N, 0:N), and AINT^1 as a table of its own too (it is one when AINT has a weight
  // that is not finite or is -0.0; otherwise AINT itself serves, and the count is high by one
  // table). AINT^0, the identity, is never stored, and the highest power from the square on
  // is added to C1 as it is formed, without a table: the count is high by one table more,
  // which leaves the runs that the check refuses as they were.
  double powers = 0;
  // LINSOL's work storage besides C1 and RHS.
  double linsol_work = 0;

  // The most held at once: the powers are released before the solve takes its work storage.
  double peak() const { return tables + (powers > linsol_work ? powers : linsol_work); }
};

// The storage of the solve of a system of the given sizes.
//   R   in  number of equations and unknowns
//   MM  in  largest derivative order, at least 1
//   N   in  number of subintervals
//   T   in  number of boundary conditions
//   NT  in  order of the system, (N+1)*R + T
SolveStorage storage_of_solve(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T,
                              std::int64_t NT);

// The storage of the local-rule solve of a system of the given sizes, before its factors: the
// problem tables, YSOL, and the sparse system with the copy of its indices that the
// multifrontal solve takes. Its system holds at most (N+1)*(R*(R+T) + 6*T) + T*(R+T)*5
// entries: an equation takes every derivative of every unknown at its node, a relation two
// values and at most four rule weights, a condition five orders of each unknown.
double storage_of_local_rule_solve(std::int64_t R, std::int64_t MM, std::int64_t N,
                                   std::int64_t T);

// Throws RunTimeError F6773 when BYTES, what WHAT needs, exceed the memory the run may use
// (require_storage below).
void require_bytes(double bytes, const char* what);

// Throws RunTimeError F6773, before anything is allocated, when the peak storage of the solve
// exceeds the memory the run may use: the smaller of the machine's physical memory and the
// memory limit of the process's control groups; a solve of less than 1 MiB is not checked.
// The arguments are those of storage_of_solve.
void require_storage(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T,
                     std::int64_t NT);

// The same for the local-rule solve, with storage_of_local_rule_solve.
void require_local_rule_storage(std::int64_t R, std::int64_t MM, std::int64_t N, std::int64_t T);

}  // namespace qiro
