// The steps of the global system C1: the polynomial table, the collocation rows, the
// boundary-condition rows and the right-hand side, and the recovery of every derivative from
// the solution.
//
// The unknowns of C1 are, for each unknown function j, its initial values y_j^(k)(A),
// k = 0..MORD(j)-1, in columns IVCOL(j)..IVCOL(j)+MORD(j)-1, and its highest derivative at
// every node, in columns NDCOL(j)..NDCOL(j)+N. Each lower derivative is the integral of the
// next higher one, through AINT, plus its value at A.
#pragma once

#include "solver/core_tables.hpp"

namespace qiro {

// Builds XPOW(l,k) = AINT applied k times to the ones vector, for k = 0..MM-1.
//   shape   in      sizes of the system
//   tables  in/out  AINT, AINT_pattern (as INTMAT notes it, or empty) in; XPOW (0:N, 0:MM),
//                   created zero, out
void build_XPOW(const SystemShape& shape, CoreTables& tables);

// Adds the collocation rows of every equation at every node to C1.
//   shape   in      sizes of the system
//   tables  in/out  KEQ, PEQ, AINT, AINT_pattern (as INTMAT notes it, or empty), XPOW in; APOW, the
//                   powers of AINT, formed as they are needed and kept; C1 rows EQROW(1)..
//                   added to; WRK work
void assemble_collocation_rows(const SystemShape& shape, CoreTables& tables);

// Adds the boundary-condition rows 1..T to C1.
//   shape   in      sizes of the system
//   tables  in/out  BCODE, BNODE, BCOEF, AINT, AINT_pattern (as INTMAT notes it, or empty),
//                   XPOW in; C1 rows 1..T added to; VEC, WRK work
// Throws RunRejected for a code that names an order the unknown does not have, or a node
// beyond N.
void assemble_condition_rows(const SystemShape& shape, CoreTables& tables);

// Sets RHS: the condition values BVAL in rows 1..T, the right-hand sides FEQ in the rows of
// every equation at every node.
//   shape   in      sizes of the system
//   tables  in/out  BVAL, FEQ in; RHS out
void assign_right_hand_side(const SystemShape& shape, CoreTables& tables);

// Rebuilds every derivative of every unknown at every node into YSOL from the solution in RHS:
// each lower derivative is the integral from A of the next higher one (through AINT) plus its
// value at A. The unknowns integrate side by side, one pass over AINT per order
// (VMULT_columns), each with the operations of VMULT and the sums in the order given.
//   shape   in      sizes of the system
//   tables  in/out  RHS (the solution), AINT, AINT_pattern (as INTMAT notes it, or empty) in;
//                   YSOL(j,k,l), k = 0..MORD(j), out
void recover_derivatives(const SystemShape& shape, CoreTables& tables);

}  // namespace qiro
