// A mesh that adapts to a tolerance: the local-rule system solved on a sequence of meshes,
// each refined where the local error of the last is large and coarsened where it is far
// below, until the estimated error of every printed derivative at every node is at most
// TOL*(1 + |value|).
//
// The estimate. On every mesh the problem is solved twice, by the rules of the run's order P
// and by those of order P+2 on the same nodes (mesh_rule_weights for both). The order-P
// solution is the one reported; the difference of the two is the estimate of its error at
// every node, a global error, since the order-(P+2) solution is the more accurate by a factor
// that grows as h^-2. This costs one more solve of the same size, where a comparison with the
// mesh of every subinterval halved would cost a solve of twice the size, and it holds on any
// mesh, where halving would change the mesh whose error is estimated.
//
// The refinement. The global error does not say where the mesh is too coarse: an error made
// in a boundary layer is carried over the whole interval. The local indicator of subinterval
// l is the defect of its own relations: the integral over it of each derivative y^(k+1) of the
// order-(P+2) solution by the rule of order P minus that by the rule of order P+2, relative
// to TOL*(1 + |y^(k)|) there, the largest over the unknowns and orders. The defect falls as
// h^(P+1) when the subinterval is cut, so equidistributing it gives a mesh whose every
// subinterval contributes alike; the level of the defects aimed at comes from the ratio of
// the global error to the sum of the defects on this mesh (how the problem carries them), so
// that the next mesh's predicted error is a quarter of TOL. A subinterval is then cut into
// that many equal pieces (at most 8 at a time, at least 2 for the worst), two neighbours far
// below the aim are joined, and pieces are added where a new subinterval would be more than
// twice as wide as its neighbour, so that the mesh stays smoothly graded, as the rules of
// high order need. Splitting (rather than placing every node anew) keeps every node of a mesh
// that is not joined away, and with it the nodes of the conditions, which are never joined.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/table.hpp"
#include "report/result_csv.hpp"

namespace qiro {

// The mesh of --tolerance: none when TOLERANCE is 0; else meshes are solved until the
// estimated error meets TOLERANCE, or the next mesh would have more than MAX_NODES nodes.
struct MeshControl {
  double tolerance = 0;
  std::int64_t max_nodes = 1000000;
};

// The solution on the mesh before, from which a solve on the next may start (a Newton
// iteration's first iterate); both null on the first mesh.
struct MeshIterate {
  const std::vector<double>* X = nullptr;      // (0:N') its nodes
  const Table<double, 3>* YSOL = nullptr;      // (1:R, 0:MM, 0:N') its solution
};

// The solve on one mesh: the solution on the nodes X by the local rules of order P, as
// YSOL (1:R, 0:MM, 0:N); none when the system is singular. CONDITION receives the estimate of
// the condition number of the system solved. A linear problem is posed on X and solved; a
// nonlinear one would iterate on X from PREVIOUS.
using MeshSolve = std::function<std::optional<Table<double, 3>>(
    const std::vector<double>& X, std::int32_t P, const MeshIterate& previous,
    double& condition)>;

// The derivatives whose error the tolerance controls: of unknown j, orders 0..min(MORD(j),
// MPT) (0 alone when MPT < 0), at every node.
struct ControlledDerivatives {
  std::int32_t R = 0;
  const Table<std::int32_t, 1>* MORD = nullptr;  // (1:R)
  std::int32_t MPT = 0;
};

// The last mesh solved and what was found on it.
struct AdaptedSolution {
  std::vector<double> X;            // (0:N) its nodes
  Table<double, 3> YSOL;            // (1:R, 0:MM, 0:N) the solution by the rules of order P
  double condition = 0;             // of the order-P system
  double estimated_error = 0;       // the largest of |error| / (1 + |value|) controlled
  bool met = false;                 // whether it is at most the tolerance
  std::vector<EstimateRow> estimate;  // every derivative's largest value and estimated error
};

// Solves on meshes from X0 until the tolerance is met (adapted_mesh's estimate and
// refinement above).
//   X0          in  (0:N0) the first mesh, strictly monotone from A to B; a mesh of fewer
//                   than P+1 subintervals has each cut into equal pieces first
//   fixed       in  abscissas that every mesh keeps as nodes, each a node of X0, ascending
//                   in the direction of X0
//   controlled  in  the derivatives the tolerance controls
//   P           in  order of the rules, rule_order_accepted and below kLargestRuleOrder
//   control     in  the tolerance, above 0, and the bound of the nodes
//   solve       in  the solve on one mesh
// A mesh whose system is singular is cut into halves and solved again, up to 8 times. Returns
// none when a system is singular still, or its mesh cut once more would pass the bound.
std::optional<AdaptedSolution> adapt_mesh(const std::vector<double>& X0,
                                          const std::vector<double>& fixed,
                                          const ControlledDerivatives& controlled,
                                          std::int32_t P, const MeshControl& control,
                                          const MeshSolve& solve);

// The refinement of X: every subinterval cut into equal pieces, neighbours joined, as the
// indicator ETA(1:N) (ETA[l-1] of subinterval l) asks, for an estimated global error of E
// times the tolerance (adapt_mesh). A node in FIXED is never joined away.
//   X      in  (0:N) the mesh, N >= P+1
//   ETA    in  (1:N) the local indicators, relative to the tolerance
//   E      in  the estimated error relative to the tolerance, above 1
//   fixed  in  abscissas kept
//   P      in  the order of the rules
// Returns the next mesh, of at least P+1 subintervals.
std::vector<double> refined_mesh(const std::vector<double>& X, const std::vector<double>& ETA,
                                 double E, const std::vector<double>& fixed, std::int32_t P);

}  // namespace qiro
