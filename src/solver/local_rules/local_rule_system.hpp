// The discrete problem written through the local rules of the integration matrix, as a sparse
// system whose unknowns are every derivative of every unknown function at every node.
//
// Row l of AINT is the sum of the local rules of subintervals 1..l, so the relation of the
// global system, y_j^(k)(x(l)) = (AINT * y_j^(k+1))(l) + y_j^(k)(A), holds exactly when
//
//   y_j^(k)(x(l)) - y_j^(k)(x(l-1)) = s * (rule of subinterval l applied to y_j^(k+1)),
//
// The relations are local, so they hold on a mesh of unequal subintervals too, each rule then
// the interpolatory rule of its own nodes (mesh_rule_weights), of the same order.
//
// for l = 1..N, k = 0..MORD(j)-1. The rules are those of order P of kernels/local_weights.hpp:
// for P = 2 and 4 the trapezoidal and the cubic rule of AINT (MDL 1 and 2), weight for weight
// and rounding for rounding; higher orders have no matrix AINT of the specified solve. With these relations in place of AINT the equations and the
// conditions take the derivatives at their own nodes, and the system is sparse: ordered by
// node it is block-banded, the conditions coupling the first and the last blocks. It has the
// same solution as the global system C1, up to the rounding of the weights.
//
// Numbering, from 0, NB = R + T unknowns and rows per node:
//   unknown y_j^(k)(x(l)), k = 0..MORD(j)           l*NB + OFFSET(j) + k,
//                                                   OFFSET(j) = sum of MORD(i)+1 over i < j
//   row of equation i at node l                     l*NB + i - 1
//   row of the relation of (j, k) on subinterval l  l*NB + R + IVCOL(j) - 1 + k,  l = 1..N
//   row of condition c                              R + c - 1 (node 0 has no subinterval)
#pragma once

#include <cstdint>
#include <vector>

#include "solver/core_tables.hpp"

namespace qiro {

// Where every derivative of every unknown stands among the unknowns of the sparse system.
class DerivativeNumbering {
 public:
  explicit DerivativeNumbering(const SystemShape& shape);

  // Unknowns (and rows) per node, R + T.
  std::int64_t per_node() const { return per_node_; }
  // The unknown y_j^(k)(x(l)).
  std::int64_t unknown(std::int32_t j, std::int32_t k, std::int32_t l) const {
    return l * per_node_ + offset_[j] + k;
  }

 private:
  std::int64_t per_node_;
  std::vector<std::int64_t> offset_;  // (1:R)
};

// A square sparse system in compressed columns, with its right-hand side.
struct SparseSystem {
  std::int32_t n = 0;              // order, (N+1)*(R+T)
  std::int32_t per_node = 0;       // unknowns (and rows) per node, R+T
  std::vector<std::int32_t> Ap;    // (0:n) start of each column in Ai and Ax
  std::vector<std::int32_t> Ai;    // row of each entry, ascending within its column
  std::vector<double> Ax;          // value of each entry; no entry is 0.0
  std::vector<double> b;           // (0:n-1) right-hand side
};

// Assembles the sparse system of the problem that PROBDEF posed.
//   shape   in      sizes and orders of the problem
//   tables  in/out  KEQ, PEQ, FEQ, BCODE, BNODE, BCOEF, BVAL as PROBDEF left them; PEQ and
//                   FEQ, the tables that grow with N, are released once the equation rows
//                   hold what they posed, before the rows are arranged by columns
//   P       in      order of the local rules, accepted by rule_order_accepted; N >= P-1
//                   (rule_order_of(MDL) for the rule of the specified solve)
//   H       in      node spacing, (B-A)/N, on equal subintervals
//   X       in      empty for N equal subintervals; else (0:N) the abscissas of the nodes of
//                   a mesh, strictly monotone from A to B, whose rules are those of
//                   mesh_rule_weights (kernels/local_weights.hpp), of order P as well
// Equation i at node l holds PEQ(i,j,k,l) at y_j^(k)(x(l)) for every k <= MORD(j) with
// KEQ(i,j,k) = 1 and FEQ(i,l) on the right; condition c the weight of each term its codes
// name, summed in the order they are read, and BVAL(c). Throws RunRejected for a condition
// code outside the format, and RunTimeError F6773 when the system does not fit in storage or
// its order or entry count exceeds 2147483647.
SparseSystem assemble_local_rule_system(const SystemShape& shape, CoreTables& tables,
                                        std::int32_t P, double H,
                                        const std::vector<double>& X = {});

// Copies every derivative of every unknown at every node from the solution of the local-rule
// system into YSOL.
//   shape   in   sizes and orders of the problem
//   x       in   (0:n-1) the solution of the system
//   tables  out  YSOL(j,k,l) for k = 0..MORD(j), l = 0..N
void take_derivatives(const SystemShape& shape, const std::vector<double>& x,
                      CoreTables& tables);

}  // namespace qiro
