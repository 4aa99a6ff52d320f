// The problem definition: the one routine a user writes to pose a boundary value problem.
//
// When to use: qiro solves a linear system of R ordinary differential equations in R unknown
// functions y_1..y_R on [A,B], of mixed orders, with T boundary conditions (one per initial
// value: T = MORD(1) + ... + MORD(R)). The orders MORD and the sizes come from the input file;
// everything else - which derivatives occur in which equation, their coefficients at the
// nodes, the right-hand sides and the conditions - is written by PROBDEF into the tables below.
// Not for nonlinear problems, eigenvalue problems or conditions that are not linear.
//
// A problem file includes this header and nothing else of the program, and defines PROBDEF.
// Every table checks its indices: an entry written outside its declared range stops the run
// with a message naming the table and the index.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kernels/table.hpp"

namespace qiro {

// Raised by a CheckedTable for an index outside its bounds.
class TableIndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A view of a table that checks every index against the table's bounds.
template <class T, int Rank>
class CheckedTable {
 public:
  CheckedTable(Table<T, Rank>& table, const char* name) : table_(&table), name_(name) {}

  template <class... Index>
  T& operator()(Index... index) {
    check(index...);
    return (*table_)(index...);
  }
  template <class... Index>
  const T& operator()(Index... index) const {
    check(index...);
    return (*table_)(index...);
  }

 private:
  template <class... Index>
  void check(Index... index) const {
    if (table_->contains(index...)) return;
    std::ostringstream text;
    text << "index outside table " << name_ << '(';
    const char* separator = "";
    ((text << separator << static_cast<std::int64_t>(index), separator = ","), ...);
    text << ')';
    throw TableIndexError(text.str());
  }

  Table<T, Rank>* table_;
  const char* name_;
};

using IntVector = CheckedTable<std::int32_t, 1>;

// Poses the problem by filling the equation and condition tables. Called once per solve, after
// the integration matrix is built and before the global system is assembled.
//
//   A      in      left end of the interval
//   B      in      right end of the interval
//   R      in      number of equations and of unknown functions
//   MM     in      largest derivative order (at least 1): the upper bound of every order index
//   N      in      number of subintervals; the nodes are x(l) = A + l*(B-A)/N, l = 0..N
//   T      in      number of boundary conditions
//   MAUX   in      (1:R) the second per-equation integers of the input file, unchanged; free
//                  for the problem's own use (a parameter, a variant number)
//   KEQ    in/out  (1:R, 1:R, 0:MM) preset 0. Set KEQ(i,j,k) = 1 when equation i contains
//                  derivative k of unknown j; any other value means the term is absent. Orders
//                  k above MORD(j) are never read.
//   PEQ    out     (1:R, 1:R, 0:MM, 0:N) coefficient of y_j^(k) in equation i at node l. Must be
//                  written for every node wherever KEQ(i,j,k) = 1.
//   FEQ    out     (1:R, 0:N) right-hand side of equation i at node l. Must be written for every
//                  equation and node.
//   BCODE  in/out  (1:T, 1:R) preset -3.0 (unknown j has no term in condition c). The code of
//                  the terms of unknown j in condition c: integer part 1 takes them at the last
//                  node N, any integer part from -1 up at the node BNODE(c,j); the decimal
//                  digits name the derivative orders, one term per digit, ending at a digit 8
//                  or 9 or after five digits. Orders must lie in 0..MORD(j)-1.
//   BCOEF  out     (1:100, 1:100, 0:MM) coefficient of y_j^(d) in condition c, as BCOEF(c,j,d).
//                  Must be written for every order d that a code names.
//   BNODE  in/out  (1:T, 1:100) preset 0. Node of the terms of code BCODE(c,j): 0 is A itself,
//                  1..N the node x(s), -1 the last node N, below -1 drops the terms.
//   BVAL   in/out  (1:T) preset 0.0. Right-hand side of condition c.
//
// Condition c then reads: the sum over j and over the orders d named by BCODE(c,j) of
// BCOEF(c,j,d) * y_j^(d)(x(s)) equals BVAL(c). Common codes (write the orders, then eights):
//
//   code        BNODE   term(s)
//   0.08888888  0       y_j(A)
//   0.18888888  0       y_j'(A)
//   1.08888888  any     y_j(B)
//   1.18888888  any     y_j'(B)
//   0.08888888  -1      y_j(B)
//   0.01888888  s       y_j(x(s)) and y_j'(x(s)), each with its own BCOEF(c,j,0), BCOEF(c,j,1)
void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             CheckedTable<std::int32_t, 3>& KEQ, CheckedTable<double, 4>& PEQ,
             CheckedTable<double, 2>& FEQ, CheckedTable<double, 2>& BCODE,
             CheckedTable<double, 3>& BCOEF, CheckedTable<std::int32_t, 2>& BNODE,
             CheckedTable<double, 1>& BVAL);

}  // namespace qiro
