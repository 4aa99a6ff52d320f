// The problem of a run solved on meshes of their own: from the input's equal subintervals,
// each mesh posed by a problem definition's MeshProblem (mesh_posing.hpp) and solved by the
// local rules, until the tolerance is met (adapt_mesh). The program's TORVEX and every other
// caller of the solver take the same sequence from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/table.hpp"
#include "problem/mesh_problem.hpp"
#include "solver/mesh_adaptation/mesh_adaptation.hpp"
#include "solver/posed_problem.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// Solves PROBLEM on meshes of their own, the first the nodes of its equal subintervals.
//   problem      in   posed on the input's grid and checked: A, B, MDL, rule_order, shape;
//                     its conditions (conditions_for_meshes) are kept on every mesh
//   definition   in   poses the equations on each mesh
//   MAUX         in   (1:R) handed to DEFINITION unchanged
//   MPT          in   print level: the derivatives the tolerance controls (ControlledDerivatives)
//   control      in   the tolerance, above 0, and the bound of the nodes
//   stage_times  out  when given, the time of each stage of every solve
// Returns none when a system stays singular (adapt_mesh). Throws as pose_on_mesh does.
std::optional<AdaptedSolution> solve_on_meshes(const PosedProblem& problem,
                                               const MeshProblem& definition,
                                               const Table<std::int32_t, 1>& MAUX,
                                               std::int32_t MPT, const MeshControl& control,
                                               StageTimes* stage_times);

// The message of a tolerance not met on the last mesh:
// "tolerance 1e-08 not met: estimated error 3.1e-06 with 1,000,001 nodes".
std::string tolerance_not_met(double tolerance, const AdaptedSolution& solution);

}  // namespace qiro
