// The problem posed on a mesh of unequal subintervals: the equations by the problem
// definition's MeshProblem (problem/mesh_problem.hpp) at the mesh's nodes, the conditions
// those PROBDEF posed on the input's grid, each moved to the same abscissa among the mesh's
// nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table.hpp"
#include "problem/mesh_problem.hpp"
#include "solver/posed_problem.hpp"

namespace qiro {

// The conditions of a problem that PROBDEF posed on N0 equal subintervals, kept for its
// meshes: copies of BCODE, BCOEF, BNODE and BVAL, and the abscissa of every node that one of
// them names (x0(s) = ((B-A)*s)/N0 + A, ascending in s).
struct MeshConditions {
  Table<double, 2> BCODE;
  Table<double, 3> BCOEF;
  Table<std::int32_t, 2> BNODE;
  Table<double, 1> BVAL;
  std::int32_t N0 = 0;
  std::vector<double> fixed_abscissas;  // the nodes a condition names, A and B among them
};

// Whether the run's problem definition can be posed on any mesh.
bool problem_has_meshes();

// The conditions of PROBLEM, posed by PROBDEF on equal subintervals and checked.
//   problem  in  A, B, shape; BCODE, BCOEF, BNODE, BVAL as PROBDEF left them
MeshConditions conditions_for_meshes(const PosedProblem& problem);

// The problem posed on the mesh X: the tables of its shape (N = size of X - 1) created and
// preset (create_problem), the equations written by DEFINITION at X, the conditions
// copied with every node index moved to the index of its abscissa in X; then checked
// (check_problem_entries). A, B, MDL, rule_order from EQUAL, the problem as PROBDEF posed it
// (its sizes are the input's); X taken as the problem's mesh.
//   equal       in  the problem posed on the input's grid (its tables are not read)
//   conditions  in  its conditions (conditions_for_meshes)
//   definition  in  the problem definition's MeshProblem (mesh_problem(), or a caller's own)
//   MAUX        in  (1:R) handed to the problem definition unchanged
//   X           in  (0:NX) abscissas from A to B, strictly monotone, holding every abscissa
//                   of CONDITIONS.fixed_abscissas exactly
// Throws RunRejected as pose_by_PROBDEF does, and RunTimeError F6773 when a table cannot be
// created.
PosedProblem pose_on_mesh(const PosedProblem& equal, const MeshConditions& conditions,
                          const MeshProblem& definition, const Table<std::int32_t, 1>& MAUX,
                          std::vector<double> X);

}  // namespace qiro
