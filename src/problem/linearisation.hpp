// The definition of a nonlinear problem: its exact linearisation at an iterate, the first
// iterate, and the steps of a continuation. Newton's method (solver/newton/newton.hpp) solves
// it through the same tables that PROBDEF fills; a problem unit that defines no
// NONLINEAR_DEFINITION poses a linear problem through PROBDEF alone and runs as it always has.
//
// When to use: equations F_i(x, y) = 0 and conditions G_c(y at points) = 0 that are not linear
// in the unknowns and their derivatives (y'' + exp(y) = 0, y*y'' + y'^2 = x, y(A)^2 + y'(A) = 1).
// Each unknown keeps its own order, as in a linear problem, and the conditions take their
// orders 0..MORD(j)-1 at nodes, one node per unknown in each condition.
//
// The linearisation at an iterate u (every derivative of every unknown at every node) is the
// linear problem whose solution is Newton's correction d:
//   equation i at node l:  sum over j, k of dF_i/dy_j^(k) (x(l), u) * d_j^(k)(x(l)) = -F_i(x(l), u)
//   condition c:           sum over its terms of dG_c/dy_j^(d)(x(s)) (u) * d_j^(d)(x(s)) = -G_c(u)
// written into KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE and BVAL exactly as PROBDEF writes them
// (problem/probdef.hpp): KEQ = 1 for every derivative that occurs in an equation, PEQ its
// partial derivative at the iterate, FEQ minus the residual; the condition codes and nodes of
// the terms that occur, BCOEF their partial derivatives, BVAL minus the residual. The tables
// are checked as PROBDEF's are, every time.
//
// The nodes are those of the N equal subintervals the definition was made for, or those of a
// mesh of unequal ones (problem/mesh_problem.hpp poses a linear problem's equations there): the
// equations are then linearised at the mesh's abscissas, and each condition's point, a node
// of the N equal subintervals that every mesh keeps, is the mesh's node at that abscissa.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/table.hpp"
#include "problem/probdef.hpp"

namespace qiro {

// A nonlinear problem on one grid: the interval, the sizes and N that NONLINEAR_DEFINITION
// was given.
class NonlinearDefinition {
 public:
  virtual ~NonlinearDefinition() = default;

  // The steps of a continuation, 1..steps(): 1 for a problem without one.
  virtual std::int32_t steps() const = 0;
  // What step S poses, as the progress line and the report show it ("lambda = 0.5"); empty
  // for a problem without a continuation.
  virtual std::string step_text(std::int32_t S) const = 0;
  // Poses step S from now on (S = 1..steps()); the last step is the one the run reports.
  virtual void take_step(std::int32_t S) = 0;

  // Writes the first iterate: YSOL(j,k,l), derivative k = 0..MORD(j) of unknown j at node l.
  //   X     in      (0:NX) the abscissas of the nodes of a mesh; empty for the N equal
  //                 subintervals (NX = N)
  //   YSOL  in/out  (1:R, 0:MM, 0:NX) preset 0: an unknown without a guess starts at zero
  virtual void first_iterate(const std::vector<double>& X, Table<double, 3>& YSOL) = 0;

  // Writes the linearisation at the iterate YSOL into the tables, as the header above says;
  // the tables come preset as PROBDEF receives them, of NX subintervals.
  //   X     in  (0:NX) the abscissas of the nodes of a mesh, holding every point of a
  //             condition; empty for the N equal subintervals (NX = N)
  //   YSOL  in  (1:R, 0:MM, 0:NX) the iterate
  virtual void linearise(const std::vector<double>& X, const Table<double, 3>& YSOL,
                         KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
                         BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) = 0;
};

// The nonlinear problem that the program poses on N subintervals, or null when its problem is
// linear (PROBDEF poses it). The arguments are those of PROBDEF. The program's default returns
// null: a problem unit defines it only when it poses nonlinear problems. Whatever it throws
// ends the run as an exception out of PROBDEF does.
std::unique_ptr<NonlinearDefinition> NONLINEAR_DEFINITION(
    const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
    const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX);

}  // namespace qiro
