// The posed problem: a linear boundary value problem on an interval with every table that
// poses it filled, the one thing a solve path is handed. PROBDEF fills it in a run
// (problem_posing.hpp); a caller may fill the tables itself. solve_collocation
// (collocation.hpp) turns it into the solution, on either path, writing nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/integration_rules.hpp"
#include "solver/core_tables.hpp"

namespace qiro {

// The pivot threshold EPS of both paths, 1.0E-12 as a single-precision constant, widened: a
// pivot of magnitude EPS or less makes the system singular.
inline const double kPivotThreshold = static_cast<double>(1.0E-12f);

// A posed problem. Every member is an input of the solve; the solve reads A, B, MDL and
// shape and leaves them unchanged, and it takes over the tables: on return they are empty,
// and a problem solved again (a new right-hand side, new coefficients) is created anew.
struct PosedProblem {
  // Ends of the interval; the nodes are x(l) = A + l*(B-A)/N, l = 0..N. B may lie below A.
  double A = 0;
  double B = 0;
  // The integration rule, as INTMAT takes it: 1 the trapezoidal rule, 2 the cubic rule
  // (N >= 3).
  std::int32_t MDL = 0;
  // The sizes: R equations and unknowns, MM the largest derivative order (at least 1), N
  // subintervals, T = MORD(1) + ... + MORD(R) conditions, NT = (N+1)*R + T the order of the
  // global system; MORD (1:R) the highest derivative order of each unknown, not owned (the
  // table it points to must outlive the problem); IVCOL summed from MORD. Made by make_shape.
  SystemShape shape{};
  // The problem tables, of the bounds that create_problem_tables gives for the shape:
  //   KEQ    (1:R, 1:R, 0:MM)       1 where derivative k of unknown j enters equation i
  //   PEQ    (1:R, 1:R, 0:MM, 0:N)  its coefficient at each node; read where KEQ is 1
  //   FEQ    (1:R, 0:N)             the right-hand side of each equation at each node
  //   BCODE  (1:T, 1:R)             the code of each condition for each unknown: node and
  //                                 orders (condition_code.hpp); -3 names no term
  //   BCOEF  (1:100, 1:100, 0:MM)   the weight of each order a code names
  //   BNODE  (1:T, 1:100)           the node of a code whose integer part is not 1
  //   BVAL   (1:T)                  the value of each condition
  // Every entry that is read must be finite; check_problem_entries (problem_entries.hpp)
  // checks them.
  ProblemTables tables;
  // On the local-rule path, the order P of the local rules (rule_order_accepted, N >= P-1);
  // 0 for the rule that MDL names. The global-matrix path takes MDL's rule alone.
  std::int32_t rule_order = 0;
  // On the local-rule path, the nodes of a mesh of unequal subintervals: (0:N) their
  // abscissas, strictly monotone from X(0) = A to X(N) = B, in place of A + l*(B-A)/N; empty
  // for N equal subintervals. The global-matrix path takes equal subintervals alone.
  std::vector<double> X;
};

// The order of the rules of a solve: RULE_ORDER, the order of the local rules, when it is not
// 0; else the order of the rule MDL names.
constexpr std::int32_t rule_order_of_solve(std::int32_t MDL, std::int32_t rule_order) {
  return rule_order != 0 ? rule_order : rule_order_of(MDL);
}

// The problem on [A, B] of the given sizes, its tables created and preset as PROBDEF receives
// them: KEQ, PEQ, FEQ and BCOEF zero, BVAL and BNODE zero, every code BCODE -3 (no term).
//   A, B   in  ends of the interval
//   MDL    in  integration rule
//   shape  in  sizes of the problem (make_shape)
// Throws RunTimeError F6773 when storage for the tables cannot be obtained.
PosedProblem create_problem(const double& A, const double& B, std::int32_t MDL,
                            SystemShape shape);

}  // namespace qiro
