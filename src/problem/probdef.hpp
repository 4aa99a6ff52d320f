// The problem definition: the one routine a user writes to pose a boundary value problem.
//
// When to use: qiro solves a linear system of R ordinary differential equations in R unknown
// functions y_1..y_R on [A,B], of mixed orders, with T boundary conditions (one per initial
// value: T = MORD(1) + ... + MORD(R)). The orders MORD and the sizes come from the input file;
// everything else - which derivatives occur in which equation, their coefficients at the
// nodes, the right-hand sides and the conditions - is written by PROBDEF into the tables below.
// Not for nonlinear problems, eigenvalue problems or conditions that are not linear; a
// coefficient that depends on the solution has to be linearised by the user.
//
// A problem file includes this header and nothing else of the program, and defines PROBDEF
// in namespace qiro with the declaration at the end of this header as its opening:
//
//   #include "problem/probdef.hpp"
//
//   namespace qiro {
//
//   void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
//                const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
//                KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
//                BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
//     ...
//   }
//
//   }  // namespace qiro
//
// (examples/<name>/problem.cpp are complete ones). It is built into qiro with
//   cmake -S <source> -B <build> -DQIRO_PROBLEM=/path/to/problem.cpp
// The build compiles the problem file without the warning for unused parameters, so that the
// declaration can be copied as it stands whichever arguments the problem reads, and follows it
// with the check of problem/definition_check.hpp: a PROBDEF with other arguments than the
// declaration's, or one outside namespace qiro, is an error of the build that names the file.
//
// Every table checks its indices: an entry written outside its declared range stops the run
// with the report line "index outside table KEQ(1,1,3)" (naming the table and the index) and
// exit code 2. MAUX is read-only.
//
// A problem refuses parameters it cannot pose (a MAUX value it does not know, sizes it is not
// written for) by throwing ProblemError with a text that says why:
//   if (MAUX(1) < 0 || MAUX(1) > 2) throw ProblemError("MAUX(1) must be 0, 1 or 2");
// The run then stops like any broken contract: the report keeps what was written, its last
// record holds the text, standard error shows it, and the exit code is 2. Any other exception
// that leaves PROBDEF (std::vector::at out of range, a std::runtime_error, even one that is no
// std::exception) stops the run the same way, its text after "the problem definition
// failed: "; running out of memory in PROBDEF is the storage error F6773.
//
// What PROBDEF must write is checked when it returns: every entry of PEQ, FEQ and BCOEF that the
// assembly will read is preset to a marker of its own (a NaN, told apart from every NaN a
// problem computes), and the first entry still holding it stops the run with
// "FEQ(1,3) was not written". An entry that is read and not finite stops it too:
// "FEQ(1,3) is infinite", "PEQ(1,2,0,4) is not a number" (the same for BCOEF and BVAL). The
// tables are checked in the order PEQ, FEQ, BCOEF, BVAL, each with its first index slowest.
// Entries that are not read are not checked: PEQ only where KEQ(i,j,k) = 1 with k <= MORD(j),
// BCOEF only for the orders a code names at a node it keeps.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/table.hpp"

namespace qiro {

// Thrown by a problem definition that refuses its parameters; the text says why, and becomes
// the last record of the report.
class ProblemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by a CheckedTable for an index outside its bounds.
class TableIndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A fill of a table that is carried out at once for the entries within a part of it, and for
// the other entries when a view of the table (CheckedTable) first reaches one of them, before
// the view hands it out: every entry holds the value whenever it is reached, as if the whole
// table had been filled at once, while the storage of a table whose fixed extents go far
// beyond what a run reads (BCOEF's 100 conditions by 100 unknowns) is not touched outside the
// part until then. Views on several threads may reach the other entries together: they are
// filled once, before any of those views goes on.
template <class T, int Rank>
class DeferredFill {
 public:
  // Fills the entries of TABLE within PART (each range taken within the table's bounds) with
  // VALUE.
  DeferredFill(Table<T, Rank>& table, const std::array<Bounds, Rank>& part, const T& value)
      : table_(&table), value_(value) {
    for (int d = 0; d < Rank; ++d) {
      part_[d] = {std::max(part[d].lo, table.bounds(d).lo),
                  std::min(part[d].hi, table.bounds(d).hi)};
    }
    fill(true);
  }
  DeferredFill(const DeferredFill&) = delete;
  DeferredFill& operator=(const DeferredFill&) = delete;

  // Fills the entries outside the part, once, when the entry at INDEX is one of them.
  template <class... Index>
  void reach(Index... index) {
    static_assert(sizeof...(Index) == Rank, "one index per dimension");
    if (done_.load(std::memory_order_acquire) || in_part({static_cast<std::int64_t>(index)...})) {
      return;
    }
    const std::lock_guard<std::mutex> hold(filling_);
    if (done_.load(std::memory_order_relaxed)) return;
    fill(false);
    done_.store(true, std::memory_order_release);
  }

 private:
  bool in_part(const std::array<std::int64_t, Rank>& at) const {
    for (int d = 0; d < Rank; ++d) {
      if (at[d] < part_[d].lo || at[d] > part_[d].hi) return false;
    }
    return true;
  }

  // Gives the value to the entries within the part (INSIDE) or to all others, a run of the
  // first index (whose entries are adjacent) at a time.
  void fill(bool inside) {
    const Bounds first = table_->bounds(0);
    if (table_->size() == 0) return;
    std::array<std::int64_t, Rank> at;
    for (int d = 0; d < Rank; ++d) at[d] = table_->bounds(d).lo;
    for (;;) {
      bool within = true;
      for (int d = 1; d < Rank; ++d) {
        within = within && at[d] >= part_[d].lo && at[d] <= part_[d].hi;
      }
      if (inside && within) {
        fill_run(at, part_[0].lo, part_[0].hi);
      } else if (!inside && within) {
        fill_run(at, first.lo, std::min(first.hi, part_[0].lo - 1));
        fill_run(at, std::max(first.lo, part_[0].hi + 1), first.hi);
      } else if (!inside) {
        fill_run(at, first.lo, first.hi);
      }
      int d = 1;
      for (; d < Rank && ++at[d] > table_->bounds(d).hi; ++d) at[d] = table_->bounds(d).lo;
      if (d == Rank) return;
    }
  }

  // Gives the value to the entries LO..HI of the first index at the other indices of AT.
  void fill_run(const std::array<std::int64_t, Rank>& at, std::int64_t lo, std::int64_t hi) {
    if (lo > hi) return;
    std::int64_t position = 0;
    for (int d = 0; d < Rank; ++d) {
      position += ((d == 0 ? lo : at[d]) - table_->bounds(d).lo) * table_->stride(d);
    }
    std::fill_n(table_->data() + position, hi - lo + 1, value_);
  }

  Table<T, Rank>* table_;
  std::array<Bounds, Rank> part_;
  T value_;
  std::atomic<bool> done_{false};
  std::mutex filling_;
};

// A view of a table that checks every index against the table's bounds. A view of a const
// table is read-only: its entries are read through the const view (MAUX reaches PROBDEF as
// a const IntVector&), and an entry reached for writing stops the run naming the table. Given
// a table of marks with the same bounds, a writable view marks with 1 every entry reached
// through it: the entries that the problem definition set. Given a deferred fill of the table,
// a writable view carries it out before it hands out an entry outside the part filled at once.
template <class T, int Rank>
class CheckedTable {
 public:
  CheckedTable(Table<T, Rank>& table, const char* name, Table<std::uint8_t, Rank>* marks = nullptr,
               DeferredFill<T, Rank>* deferred = nullptr)
      : table_(&table), writable_(&table), name_(name), marks_(marks), deferred_(deferred) {}
  CheckedTable(const Table<T, Rank>& table, const char* name)
      : table_(&table), writable_(nullptr), name_(name), marks_(nullptr), deferred_(nullptr) {}

  template <class... Index>
  T& operator()(Index... index) {
    check(index...);
    if (writable_ == nullptr) throw TableIndexError(std::string(name_) + " is read-only");
    if (marks_ != nullptr) (*marks_)(index...) = 1;
    if (deferred_ != nullptr) deferred_->reach(index...);
    return (*writable_)(index...);
  }
  template <class... Index>
  const T& operator()(Index... index) const {
    check(index...);
    if (deferred_ != nullptr) deferred_->reach(index...);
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

  const Table<T, Rank>* table_;
  Table<T, Rank>* writable_;  // null for a read-only view
  const char* name_;
  Table<std::uint8_t, Rank>* marks_;
  DeferredFill<T, Rank>* deferred_;
};

// The tables as PROBDEF receives them, with their index ranges.
using IntVector = CheckedTable<std::int32_t, 1>;        // MAUX (1:R), read-only
using KeqTable = CheckedTable<std::int32_t, 3>;         // KEQ (1:R, 1:R, 0:MM)
using PeqTable = CheckedTable<double, 4>;               // PEQ (1:R, 1:R, 0:MM, 0:N)
using FeqTable = CheckedTable<double, 2>;               // FEQ (1:R, 0:N)
using BcodeTable = CheckedTable<double, 2>;             // BCODE (1:T, 1:R)
using BcoefTable = CheckedTable<double, 3>;             // BCOEF (1:100, 1:100, 0:MM)
using BnodeTable = CheckedTable<std::int32_t, 2>;       // BNODE (1:T, 1:100)
using BvalVector = CheckedTable<double, 1>;             // BVAL (1:T)

// Poses the problem by filling the equation and condition tables. Called once per solve, after
// the integration matrix is built and before the global system is assembled.
//
// Equation i (i = 1..R), collocated at every node x(l), l = 0..N:
//   the sum over j = 1..R and k = 0..MORD(j) with KEQ(i,j,k) = 1 of PEQ(i,j,k,l) * y_j^(k)(x(l))
//   equals FEQ(i,l).
// Condition c (c = 1..T):
//   the sum over j = 1..R and over the orders d that BCODE(c,j) names of
//   BCOEF(c,j,d) * y_j^(d)(x(s)), s the node that BCODE(c,j) and BNODE(c,j) select,
//   equals BVAL(c).
// MORD is not passed: a problem is written for the orders its input file declares. Equation i
// may use any unknown; unknown j has the orders 0..MORD(j) in equations and 0..MORD(j)-1 in
// conditions (its highest derivative is fixed by the equations alone).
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
//   PEQ    out     (1:R, 1:R, 0:MM, 0:N) coefficient of y_j^(k) in equation i at node l.
//                  MUST be written for every node l wherever KEQ(i,j,k) = 1.
//   FEQ    out     (1:R, 0:N) right-hand side of equation i at node l. MUST be written for
//                  every equation and every node.
//   BCODE  in/out  (1:T, 1:R) preset -3.0: unknown j has no term in condition c. Otherwise
//                  the code of the terms of unknown j in condition c (below).
//   BCOEF  out     (1:100, 1:100, 0:MM) weight of y_j^(d) in condition c, as BCOEF(c,j,d).
//                  MUST be written for every order d that a code names. The first two
//                  extents are 100 whatever T and R are.
//   BNODE  in/out  (1:T, 1:100) preset 0. The node of every term of code BCODE(c,j):
//                  0 is A itself, 1..N the node x(s), -1 the last node N, below -1 drops the
//                  terms; above N stops the run. Ignored when the code's integer part is 1.
//   BVAL   in/out  (1:T) preset 0.0. Right-hand side of condition c.
//
// Entries that PROBDEF does not write keep their presets (PEQ, FEQ and BCOEF hold the marker
// of an unwritten entry, which must not be read: an entry computed from it counts as not
// written). Write only the entries the problem needs.
//
// Condition codes. BCODE(c,j) is a real number: its integer part (truncated toward zero)
// chooses the node, its decimal digits name derivative orders of unknown j, one term per
// digit, read from the first digit after the point.
//   integer part -2 or less   no term (the preset -3.0)
//   integer part 1            every term at the last node N, whatever BNODE(c,j) holds
//   integer part 0            every term at the node BNODE(c,j)
//   digits 0..MORD(j)-1       one term of that order each, weighted by BCOEF(c,j,d)
//   digit 8 or 9              ends the list; without one, exactly five digits are read
// Write the orders, then pad with eights to eight digits: the eights end the list, and keep
// the decoding of the stored double away from the edges of a digit. A code without eights
// reads on to five digits, zeros included: 0.1 names order 1 once and order 0 four times. A
// digit that is not an order of unknown j stops the run with a report line naming the
// condition, the unknown and the order. Common codes:
//
//   code        BNODE   term(s), each times its BCOEF(c,j,d)
//   0.08888888  0       y_j(A)                            a value at A
//   0.18888888  0       y_j'(A)                           a derivative at A
//   1.08888888  any     y_j(B)                            a value at B
//   1.18888888  any     y_j'(B)                           a derivative at B
//   0.28888888  -1      y_j''(B)                          the last node through BNODE
//   0.08888888  s       y_j(x(s))                         a value at the interior node s
//   0.01888888  s       y_j(x(s)) and y_j'(x(s))          two orders at the node s, each
//                                                         with its own BCOEF(c,j,0), (c,j,1)
//   1.01888888  any     y_j(B) and y_j'(B)                two orders at B
//
// Several unknowns may take part in one condition, each with its own code and node. When the
// conditions do not fix a unique solution (too few independent ones, or an equation without
// terms) the solve stops with "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR".
//
// Limits. A code names the orders 0..7 only (8 and 9 end its list), and at most five orders of
// one unknown in one condition (five digits are read). The report prints the orders 0..11 at
// most, in three groups of four columns: an unknown with MORD(j) above 11 is solved, but its
// derivatives above 11 are not printed. The singular test is absolute - a pivot not larger than
// 1E-12 (as a single-precision constant) stops the run, whatever the scale of the system - so
// scale the equations to coefficients of order one: a sound system multiplied through by 2^-40
// is reported singular, and coefficients near the largest double overflow. A solution that is
// not finite from finite data is printed as it is (1#INF, 1#IND), and the run then stops with
// exit code 2 and a last record naming the first unknown that has such a value.
//
// Pose the problem for the N you are given, not for one N: the error estimate (--estimate)
// calls PROBDEF again with N/2 and N/4 and compares the solutions, so every table must mean
// the same problem at every N. Name the node of a condition by its position - BNODE(c,j) = N/2
// for the midpoint, -1 (or a code with integer part 1) for B - never by a number:
// BNODE(c,j) = 10 is the midpoint for N = 20 but the right end for N = 10. Take the
// coefficients at the nodes x(l) = A + l*(B-A)/N of the N given.
void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL);

}  // namespace qiro
