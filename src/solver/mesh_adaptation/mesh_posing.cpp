/*
 * Carries a problem posed on equal subintervals over to an arbitrary mesh. The conditions are
 * captured once, together with the abscissas of the nodes they name; for each mesh the tables are
 * created anew, the equations are written at its nodes, and condition node indices are translated
 * through their abscissas. The translation needs a mesh that holds those abscissas bit for bit,
 * since the lookup compares doubles without a tolerance.
 */
#include "solver/mesh_adaptation/mesh_posing.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "problem/mesh_problem.hpp"
#include "report/report_layout.hpp"
#include "solver/condition_code.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_definition.hpp"

namespace qiro {

// The default for a problem definition posed on equal subintervals alone; a definition that
// can be posed on any mesh defines its own.
[[gnu::weak]] const MeshProblem* mesh_problem() { return nullptr; }

namespace {

// Whether the code BCODE(c,j) takes its node from BNODE(c,j) (decode_condition_code).
bool node_from_BNODE(const MeshConditions& conditions, std::int32_t c, std::int32_t j) {
  // The cast drops the fraction, so only the integer part of the code decides.
  const auto P = static_cast<std::int64_t>(conditions.BCODE(c, j));
  return P > -2 && P != 1 && conditions.BNODE(c, j) != -1;
}

// The index in X of the abscissa x, which X holds.
std::int32_t index_of(const std::vector<double>& X, double x) {
  // The search has to follow the direction of X, which descends when B lies below A. With x
  // absent, the result would be the index of the next node, or X.size() past the last one.
  const bool ascending = X.front() <= X.back();
  const auto at = ascending ? std::lower_bound(X.begin(), X.end(), x)
                            : std::lower_bound(X.begin(), X.end(), x, std::greater<>());
  return static_cast<std::int32_t>(at - X.begin());
}

}  // namespace

bool problem_has_meshes() { return mesh_problem() != nullptr; }

MeshConditions conditions_for_meshes(const PosedProblem& problem) {
  const SystemShape& shape = problem.shape;
  const ProblemTables& tables = problem.tables;
  MeshConditions conditions{tables.BCODE, tables.BCOEF, tables.BNODE, tables.BVAL, shape.N, {}};
  std::vector<std::int32_t> nodes = {0, shape.N};
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      const ConditionCode code = decode_condition_code(shape, tables, c, j);
      for (std::int32_t t = 0; t < code.count; ++t) {
        // A negative s is no node index and adds no abscissa.
        if (code.terms[t].s >= 0) nodes.push_back(code.terms[t].s);
      }
    }
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  for (const std::int32_t s : nodes) {
    conditions.fixed_abscissas.push_back(node_abscissa(s, shape.N, problem.A, problem.B));
  }
  return conditions;
}

PosedProblem pose_on_mesh(const PosedProblem& equal, const MeshConditions& conditions,
                          const MeshProblem& definition, const Table<std::int32_t, 1>& MAUX,
                          std::vector<double> X) {
  const SystemShape& sizes = equal.shape;
  const auto NX = static_cast<std::int32_t>(X.size() - 1);
  // The order of the global system, which the local-rule path does not form, held to 32 bits.
  const std::int64_t NT = std::min<std::int64_t>((std::int64_t{NX} + 1) * sizes.R + sizes.T,
                                                 std::numeric_limits<std::int32_t>::max());
  PosedProblem problem =
      create_problem(equal.A, equal.B, equal.MDL,
                     make_shape(sizes.R, sizes.MM, NX, sizes.T, static_cast<std::int32_t>(NT),
                                *sizes.MORD));
  problem.rule_order = equal.rule_order;
  ProblemTables& tables = problem.tables;
  mark_unwritten_equation_entries(tables);
  tables.BCODE = conditions.BCODE;
  tables.BCOEF = conditions.BCOEF;
  tables.BNODE = conditions.BNODE;
  tables.BVAL = conditions.BVAL;
  for (std::int32_t c = 1; c <= sizes.T; ++c) {
    for (std::int32_t j = 1; j <= sizes.R; ++j) {
      // Index 0 is the first node on every mesh, and negative entries are not positions, so both
      // stay as copied. With N0 = 4 from 0 to 1, BNODE 2 means abscissa 0.5; on the mesh 0, 0.125,
      // 0.25, 0.5, 1 it becomes 3.
      if (!node_from_BNODE(conditions, c, j) || conditions.BNODE(c, j) <= 0) continue;
      const double x = node_abscissa(conditions.BNODE(c, j), conditions.N0, equal.A, equal.B);
      tables.BNODE(c, j) = index_of(X, x);
    }
  }
  CheckedTable<std::int32_t, 3> KEQ(tables.KEQ, "KEQ");
  CheckedTable<double, 4> PEQ(tables.PEQ, "PEQ");
  CheckedTable<double, 2> FEQ(tables.FEQ, "FEQ");
  const IntVector aux(MAUX, "MAUX");
  run_problem_definition(problem.shape, [&] {
    // sizes.N is still the count of the input's grid; the mesh's own count follows from the size
    // of X.
    definition.pose_equations(equal.A, equal.B, sizes.R, sizes.MM, sizes.N, sizes.T, aux,
                                   X, KEQ, PEQ, FEQ);
  });
  check_problem_entries(problem.shape, tables);
  // Moved last, because index_of and pose_equations read X above.
  problem.X = std::move(X);
  return problem;
}

}  // namespace qiro
