// A problem definition that can be posed on the nodes of any mesh: what --tolerance needs to
// solve on the meshes it chooses.
//
// PROBDEF (probdef.hpp) poses the problem on N equal subintervals and computes the nodes
// x(l) = A + l*(B-A)/N itself, so it cannot be posed on unequal ones. A problem definition
// that can evaluates its equations at given abscissas by a MeshProblem, and makes it known by
// defining mesh_problem(); a problem definition that does not define it links as before, and
// a run that asks for a mesh of its own then stops with a message.
//
// The conditions are not posed anew: they are those PROBDEF posed on the input's grid, each
// at a node that every mesh keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "problem/probdef.hpp"

namespace qiro {

class MeshProblem {
 public:
  virtual ~MeshProblem() = default;

  // Writes the equations collocated at the nodes X(0:NX): KEQ as PROBDEF writes it, and
  // PEQ(i,j,k,l), FEQ(i,l) at the abscissa X(l) for l = 0..NX. The other arguments are those
  // PROBDEF receives for the input's N equal subintervals; what depends on them (MAUX, the
  // names N and H of a problem file) is that run's.
  //   X         in   (0:NX) the abscissas, strictly monotone from A to B
  //   KEQ       out  (1:R, 1:R, 0:MM)
  //   PEQ, FEQ  out  (1:R, 1:R, 0:MM, 0:NX), (1:R, 0:NX)
  // Throws as PROBDEF may.
  virtual void pose_equations(const double& A, const double& B, const std::int32_t& R,
                              const std::int32_t& MM, const std::int32_t& N,
                              const std::int32_t& T, const IntVector& MAUX,
                              const std::vector<double>& X, KeqTable& KEQ, PeqTable& PEQ,
                              FeqTable& FEQ) const = 0;
};

// The problem definition's MeshProblem, or null when it can be posed on equal subintervals
// only: the program's own definition replaces the default, which returns null.
const MeshProblem* mesh_problem();

}  // namespace qiro
