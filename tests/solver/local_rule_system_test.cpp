// The sparse system of the local rules: its rows on hand-worked cases, and its solution against
// the solution of the global system C1 on a table of problems, solved here as TORVEX solves it
// (collocation and condition rows, LINSOL, the derivatives rebuilt through AINT).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_end.hpp"
#include "kernels/integration_rules.hpp"
#include "problem/probdef.hpp"
#include "solver/core_tables.hpp"
#include "solver/global_matrix/assembly.hpp"
#include "solver/local_rules/local_rule_system.hpp"
#include "solver/local_rules/sparse_lu.hpp"

namespace qiro {
namespace {

const double EPS = static_cast<double>(1.0E-12f);

// Fills the problem tables of one solve; the sizes are those of the shape.
using PoseProblem = std::function<void(const SystemShape& shape, double A, double B, CoreTables&)>;

struct Problem {
  std::string name;
  std::vector<std::int32_t> orders;
  double A;
  double B;
  PoseProblem pose;
};

// The sizes and the tables of one solve, preset as TORVEX presets them.
struct Solve {
  Solve(const Problem& problem, std::int32_t N, SolvePath path)
      : MORD({Bounds{1, static_cast<std::int64_t>(problem.orders.size())}}) {
    std::int32_t T = 0, MM = 1;
    for (std::size_t j = 0; j < problem.orders.size(); ++j) {
      MORD(j + 1) = problem.orders[j];
      T += problem.orders[j];
      MM = std::max(MM, problem.orders[j]);
    }
    const auto R = static_cast<std::int32_t>(problem.orders.size());
    shape = make_shape(R, MM, N, T, (N + 1) * R + T, MORD);
    tables = create_tables(shape, path);
    for (std::int32_t c = 1; c <= T; ++c) {
      for (std::int32_t j = 1; j <= R; ++j) tables.BCODE(c, j) = -3.0;
    }
    problem.pose(shape, problem.A, problem.B, tables);
  }

  Table<std::int32_t, 1> MORD;
  SystemShape shape{};
  CoreTables tables;
};

// YSOL through the global system, or none when LINSOL finds it singular.
std::optional<Table<double, 3>> dense_solution(const Problem& problem, std::int32_t N,
                                               std::int32_t MDL) {
  Solve solve(problem, N, SolvePath::kGlobalMatrix);
  const SystemShape& shape = solve.shape;
  CoreTables& tables = solve.tables;
  INTMAT(N, (problem.B - problem.A) / N, MDL, tables.AINT);
  build_XPOW(shape, tables);
  assemble_collocation_rows(shape, tables);
  tables.APOW = {};
  assign_right_hand_side(shape, tables);
  assemble_condition_rows(shape, tables);
  std::int32_t KWJ = 0;
  LINSOL(shape.NT, 1, tables.C1, tables.RHS, EPS, KWJ);
  if (KWJ == 1) return std::nullopt;
  recover_derivatives(shape, tables);
  return std::move(tables.YSOL);
}

// YSOL through the local-rule system, factored the given way, or none when it is singular.
std::optional<Table<double, 3>> sparse_solution(const Problem& problem, std::int32_t N,
                                                std::int32_t MDL,
                                                SparseFactorisation factorisation) {
  Solve solve(problem, N, SolvePath::kLocalRules);
  const SparseSystem system = assemble_local_rule_system(
      solve.shape, solve.tables, rule_order_of(MDL), (problem.B - problem.A) / N);
  std::vector<double> x;
  double condition = 0;
  if (!solve_sparse_system(system, EPS, factorisation, x, condition)) return std::nullopt;
  take_derivatives(solve.shape, x, solve.tables);
  return std::move(solve.tables.YSOL);
}

// Both factorisations of the sparse solve, which every problem is solved with.
const std::pair<const char*, SparseFactorisation> kFactorisations[] = {
    {"left-looking", SparseFactorisation::kLeftLooking},
    {"multifrontal", SparseFactorisation::kMultifrontal},
};

// The largest difference of the two solutions over the nodes, for each derivative of each
// unknown, relative to the largest magnitude of that derivative.
double largest_relative_difference(const Problem& problem, std::int32_t N,
                                   const Table<double, 3>& a, const Table<double, 3>& b) {
  double largest = 0;
  for (std::size_t j = 1; j <= problem.orders.size(); ++j) {
    for (std::int32_t k = 0; k <= problem.orders[j - 1]; ++k) {
      double scale = 0, difference = 0;
      for (std::int32_t l = 0; l <= N; ++l) {
        scale = std::max(scale, std::fabs(a(j, k, l)));
        difference = std::max(difference, std::fabs(a(j, k, l) - b(j, k, l)));
      }
      largest = std::max(largest, scale > 0 ? difference / scale : difference);
    }
  }
  return largest;
}

// The built-in problem, posed by its own PROBDEF.
void pose_builtin(const SystemShape& shape, double A, double B, CoreTables& tables) {
  CheckedTable<std::int32_t, 3> KEQ(tables.KEQ, "KEQ");
  CheckedTable<double, 4> PEQ(tables.PEQ, "PEQ");
  CheckedTable<double, 2> FEQ(tables.FEQ, "FEQ");
  CheckedTable<double, 2> BCODE(tables.BCODE, "BCODE");
  CheckedTable<double, 3> BCOEF(tables.BCOEF, "BCOEF");
  CheckedTable<std::int32_t, 2> BNODE(tables.BNODE, "BNODE");
  CheckedTable<double, 1> BVAL(tables.BVAL, "BVAL");
  Table<std::int32_t, 1> aux_table({Bounds{1, shape.R}});
  const IntVector MAUX(aux_table, "MAUX");
  PROBDEF(A, B, shape.R, shape.MM, shape.N, shape.T, MAUX, KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE,
          BVAL);
}

double node(const SystemShape& shape, double A, double B, std::int32_t l) {
  return A + l * ((B - A) / shape.N);
}

// Unknowns of every order 0..4, each equation coupling two of them with coefficients that
// change along the interval, a term flagged 2 (absent) and one above MORD (never read); the
// conditions take values and derivatives at A, at B through integer part 1 and through
// BNODE = -1, at the interior node N/2, two orders in one code, and two unknowns in one
// condition.
void pose_orders_zero_to_four(const SystemShape& shape, double A, double B, CoreTables& t) {
  t.KEQ(1, 1, 0) = 1;  // y1 - x y2 = f1
  t.KEQ(1, 2, 0) = 1;
  t.KEQ(2, 2, 1) = 1;  // y2' + y3 + 2 y2 = f2
  t.KEQ(2, 3, 0) = 1;
  t.KEQ(2, 2, 0) = 1;
  t.KEQ(3, 3, 2) = 1;  // y3'' + (1 + x) y3' - y4 = f3
  t.KEQ(3, 3, 1) = 1;
  t.KEQ(3, 4, 0) = 1;
  t.KEQ(3, 3, 0) = 2;
  t.KEQ(4, 4, 3) = 1;  // y4''' + y5' = f4
  t.KEQ(4, 5, 1) = 1;
  t.KEQ(5, 5, 4) = 1;  // y5'''' + y1 + y5'' = f5
  t.KEQ(5, 1, 0) = 1;
  t.KEQ(5, 5, 2) = 1;
  t.KEQ(5, 1, 1) = 1;
  for (std::int32_t l = 0; l <= shape.N; ++l) {
    const double x = node(shape, A, B, l);
    t.PEQ(1, 1, 0, l) = 1.0;
    t.PEQ(1, 2, 0, l) = -x;
    t.PEQ(2, 2, 1, l) = 1.0;
    t.PEQ(2, 3, 0, l) = 1.0;
    t.PEQ(2, 2, 0, l) = 2.0;
    t.PEQ(3, 3, 2, l) = 1.0;
    t.PEQ(3, 3, 1, l) = 1.0 + x;
    t.PEQ(3, 4, 0, l) = -1.0;
    t.PEQ(3, 3, 0, l) = 7.0;
    t.PEQ(4, 4, 3, l) = 1.0;
    t.PEQ(4, 5, 1, l) = 1.0;
    t.PEQ(5, 5, 4, l) = 1.0;
    t.PEQ(5, 1, 0, l) = 1.0;
    t.PEQ(5, 5, 2, l) = 1.0;
    t.PEQ(5, 1, 1, l) = 5.0;
    for (std::int32_t i = 1; i <= 5; ++i) t.FEQ(i, l) = std::cos(i * x) + i;
  }
  const std::int32_t half = shape.N / 2;
  struct Term {
    std::int32_t c, j;
    double code;
    std::int32_t bnode;
  };
  const Term terms[] = {
      {1, 2, 0.08888888, 0},      {2, 3, 0.08888888, 0},  {3, 3, 1.18888888, 0},
      {4, 4, 0.08888888, half},   {5, 4, 0.18888888, 0},  {6, 4, 0.28888888, -1},
      {7, 5, 0.01888888, 0},      {8, 5, 1.28888888, 0},  {9, 5, 0.38888888, -1},
      {10, 5, 0.08888888, half},  {10, 2, 1.08888888, 0},
  };
  for (const Term& term : terms) {
    t.BCODE(term.c, term.j) = term.code;
    t.BNODE(term.c, term.j) = term.bnode;
    for (std::int32_t d = 0; d <= 3; ++d) t.BCOEF(term.c, term.j, d) = 1.0 + 0.5 * d;
    t.BVAL(term.c) = term.c;
  }
}

// A chain of R cells of order 1 that exchange with their neighbours, R - 1 values at A and one
// condition over every unknown at B, as in the heat chain.
void pose_chain(const SystemShape& shape, double A, double B, CoreTables& t) {
  const std::int32_t R = shape.R;
  for (std::int32_t i = 1; i <= R; ++i) {
    t.KEQ(i, i, 1) = 1;
    t.KEQ(i, i, 0) = 1;
    if (i > 1) t.KEQ(i, i - 1, 0) = 1;
    if (i < R) t.KEQ(i, i + 1, 0) = 1;
    for (std::int32_t l = 0; l <= shape.N; ++l) {
      const double x = node(shape, A, B, l);
      t.PEQ(i, i, 1, l) = 1.0;
      t.PEQ(i, i, 0, l) = 6.0;
      if (i > 1) t.PEQ(i, i - 1, 0, l) = -3.0;
      if (i < R) t.PEQ(i, i + 1, 0, l) = -3.0;
      t.FEQ(i, l) = std::sin(x + i);
    }
  }
  for (std::int32_t c = 1; c <= R - 1; ++c) {
    t.BCODE(c, c) = 0.08888888;
    t.BCOEF(c, c, 0) = 1.0;
    t.BVAL(c) = std::cos(c);
  }
  for (std::int32_t j = 1; j <= R; ++j) {
    t.BCODE(R, j) = 1.08888888;
    t.BCOEF(R, j, 0) = 1.0;
  }
  t.BVAL(R) = 2.0;
}

// The chain, and every cell in the equation of every other cell with a small weight.
void pose_coupled_chain(const SystemShape& shape, double A, double B, CoreTables& t) {
  pose_chain(shape, A, B, t);
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      if (std::abs(i - j) <= 1) continue;
      t.KEQ(i, j, 0) = 1;
      for (std::int32_t l = 0; l <= shape.N; ++l) t.PEQ(i, j, 0, l) = 0.25 / (i + j);
    }
  }
}

TEST(LocalRuleSystem, SolutionIsTheSolutionOfTheGlobalSystem) {
  const Problem problems[] = {
      {"built-in", {2, 2}, 0.0, 1.0, pose_builtin},
      {"orders 0 to 4", {0, 1, 2, 3, 4}, 0.0, 2.0, pose_orders_zero_to_four},
      {"orders 0 to 4 on a reversed interval", {0, 1, 2, 3, 4}, 1.0, -1.0,
       pose_orders_zero_to_four},
      {"chain of 7 cells", {1, 1, 1, 1, 1, 1, 1}, 0.0, 1.0, pose_chain},
      {"chain of 7 coupled cells", {1, 1, 1, 1, 1, 1, 1}, 0.0, 1.0, pose_coupled_chain},
  };
  for (const Problem& problem : problems) {
    for (const std::int32_t MDL : {1, 2}) {
      for (const std::int32_t N : {4, 5, 6, 7, 10, 33, 64}) {
        SCOPED_TRACE(problem.name + ", MDL " + std::to_string(MDL) + ", N " + std::to_string(N));
        const std::optional<Table<double, 3>> dense = dense_solution(problem, N, MDL);
        ASSERT_TRUE(dense.has_value());
        for (const auto& [name, factorisation] : kFactorisations) {
          SCOPED_TRACE(name);
          const std::optional<Table<double, 3>> sparse =
              sparse_solution(problem, N, MDL, factorisation);
          ASSERT_TRUE(sparse.has_value());
          EXPECT_LE(largest_relative_difference(problem, N, *dense, *sparse), 1e-10);
        }
      }
    }
  }
}

// y'' = 0 posed with one of its two conditions missing, with the same condition twice, and
// with an equation that has no terms.
TEST(LocalRuleSystem, SingularProblemsAreSingularOnBothPaths) {
  const auto value_at_A = [](CoreTables& t, std::int32_t c) {
    t.BCODE(c, 1) = 0.08888888;
    t.BCOEF(c, 1, 0) = 1.0;
    t.BVAL(c) = 1.0;
  };
  const auto second_derivative = [](const SystemShape& shape, CoreTables& t) {
    t.KEQ(1, 1, 2) = 1;
    for (std::int32_t l = 0; l <= shape.N; ++l) {
      t.PEQ(1, 1, 2, l) = 1.0;
      t.FEQ(1, l) = 0.0;
    }
  };
  const Problem problems[] = {
      {"a condition missing", {2}, 0.0, 1.0,
       [&](const SystemShape& shape, double, double, CoreTables& t) {
         second_derivative(shape, t);
         value_at_A(t, 1);
       }},
      {"the same condition twice", {2}, 0.0, 1.0,
       [&](const SystemShape& shape, double, double, CoreTables& t) {
         second_derivative(shape, t);
         value_at_A(t, 1);
         value_at_A(t, 2);
       }},
      {"an equation without terms", {2}, 0.0, 1.0,
       [&](const SystemShape& shape, double, double, CoreTables& t) {
         for (std::int32_t l = 0; l <= shape.N; ++l) t.FEQ(1, l) = 0.0;
         value_at_A(t, 1);
         t.BCODE(2, 1) = 1.08888888;
         t.BCOEF(2, 1, 0) = 1.0;
       }},
  };
  for (const Problem& problem : problems) {
    for (const std::int32_t MDL : {1, 2}) {
      SCOPED_TRACE(problem.name + ", MDL " + std::to_string(MDL));
      EXPECT_FALSE(dense_solution(problem, 10, MDL).has_value());
      for (const auto& [name, factorisation] : kFactorisations) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sparse_solution(problem, 10, MDL, factorisation).has_value());
      }
    }
  }
}

// Multifrontal from 40 unknowns per node (a chain of 20 cells), whether the node blocks are
// sparse or dense; left-looking below.
TEST(LocalRuleSystem, FactorisationByTheShapeOfTheSystem) {
  struct Case {
    Problem problem;
    std::int32_t N;
    SparseFactorisation factorisation;
  };
  const Case cases[] = {
      {{"built-in", {2, 2}, 0.0, 1.0, pose_builtin}, 500, SparseFactorisation::kLeftLooking},
      {{"chain of 19 cells", std::vector<std::int32_t>(19, 1), 0.0, 1.0, pose_chain}, 20,
       SparseFactorisation::kLeftLooking},
      {{"chain of 20 cells", std::vector<std::int32_t>(20, 1), 0.0, 1.0, pose_chain}, 20,
       SparseFactorisation::kMultifrontal},
      {{"chain of 100 cells", std::vector<std::int32_t>(100, 1), 0.0, 1.0, pose_chain}, 4,
       SparseFactorisation::kMultifrontal},
      {{"chain of 20 coupled cells", std::vector<std::int32_t>(20, 1), 0.0, 1.0,
        pose_coupled_chain},
       20, SparseFactorisation::kMultifrontal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem.name);
    Solve solve(c.problem, c.N, SolvePath::kLocalRules);
    const SparseSystem system =
        assemble_local_rule_system(solve.shape, solve.tables, rule_order_of(2), 0.1);
    EXPECT_EQ(system.per_node, solve.shape.R + solve.shape.T);
    EXPECT_EQ(choose_factorisation(system), c.factorisation);
  }
}

// Both factorisations on patterns without neighbours, with a row over every column, and of a
// grid (4 on the diagonal, -1 for each of the four neighbours): the right-hand side is the sum
// of each row, so the solution is 1 in every unknown.
TEST(LocalRuleSystem, BothFactorisationsSolvePatternsOfEveryShape) {
  struct Pattern {
    std::string name;
    std::int32_t n;
    std::vector<std::map<std::int32_t, double>> rows_of_column;
  };
  std::vector<Pattern> patterns = {{"one entry", 1, {{{0, 2.0}}}},
                                   {"diagonal", 5, {}},
                                   {"arrow", 40, {{{0, 1.0}}}},
                                   {"grid of 30 by 30", 900, {}}};
  for (std::int32_t j = 0; j < 5; ++j) patterns[1].rows_of_column.push_back({{j, 1.0 + j}});
  for (std::int32_t j = 1; j < 40; ++j) patterns[2].rows_of_column.push_back({{0, 1.0}, {j, 1.0}});
  for (std::int32_t j = 0; j < 900; ++j) {
    std::map<std::int32_t, double>& rows = patterns[3].rows_of_column.emplace_back();
    for (const std::int32_t i : {j - 30, j - 1, j, j + 1, j + 30}) {
      if (i >= 0 && i < 900 && (i == j - 30 || i == j + 30 || i / 30 == j / 30)) {
        rows[i] = i == j ? 4.0 : -1.0;
      }
    }
  }
  for (const Pattern& pattern : patterns) {
    SparseSystem system;
    system.n = pattern.n;
    system.per_node = pattern.n;
    system.Ap.push_back(0);
    system.b.assign(pattern.n, 0.0);
    for (const std::map<std::int32_t, double>& rows : pattern.rows_of_column) {
      for (const auto& [i, value] : rows) {
        system.Ai.push_back(i);
        system.Ax.push_back(value);
        system.b[i] += value;
      }
      system.Ap.push_back(static_cast<std::int32_t>(system.Ai.size()));
    }
    for (const auto& [name, factorisation] : kFactorisations) {
      SCOPED_TRACE(pattern.name + ", " + name);
      std::vector<double> x;
      double condition = 0;
      ASSERT_TRUE(solve_sparse_system(system, EPS, factorisation, x, condition));
      ASSERT_EQ(x.size(), static_cast<std::size_t>(pattern.n));
      for (const double value : x) EXPECT_NEAR(value, 1.0, 1e-13);
    }
  }
}

using Row = std::map<std::int64_t, double>;

// The entries of row r, by column.
Row row(const SparseSystem& system, std::int32_t r) {
  Row entries;
  for (std::int32_t c = 0; c < system.n; ++c) {
    for (std::int32_t e = system.Ap[c]; e < system.Ap[c + 1]; ++e) {
      if (system.Ai[e] == r) entries[c] = system.Ax[e];
    }
  }
  return entries;
}

// y'' + 3 y = 1 on [0, 4] with N = 4, H = 1: unknowns y, y', y'' at node l are columns 3l,
// 3l + 1, 3l + 2; rows 3l the equation, 3l + 1 and 3l + 2 the relations of y and y' on
// subinterval l, rows 1 and 2 the conditions y(A) = 2 and 2 y'(x(2)) + 4 y(B) = 5.
TEST(LocalRuleSystem, RowsOfASmallProblem) {
  const Problem problem{"y'' + 3y = 1", {2}, 0.0, 4.0,
                        [](const SystemShape& shape, double, double, CoreTables& t) {
                          t.KEQ(1, 1, 2) = 1;
                          t.KEQ(1, 1, 0) = 1;
                          for (std::int32_t l = 0; l <= shape.N; ++l) {
                            t.PEQ(1, 1, 2, l) = 1.0;
                            t.PEQ(1, 1, 0, l) = 3.0;
                            t.FEQ(1, l) = 1.0;
                          }
                          t.BCODE(1, 1) = 0.08888888;
                          t.BCOEF(1, 1, 0) = 1.0;
                          t.BVAL(1) = 2.0;
                          t.BCODE(2, 1) = 0.18888888;
                          t.BNODE(2, 1) = 2;
                          t.BCOEF(2, 1, 1) = 2.0;
                          t.BVAL(2) = 5.0;
                        }};
  const double s = 1.0 / 24.0;
  struct Case {
    std::int32_t MDL;
    std::int32_t row;
    Row entries;
    double rhs;
  };
  const Case cases[] = {
      {1, 0, {{0, 3.0}, {2, 1.0}}, 1.0},
      {1, 1, {{0, 1.0}}, 2.0},
      {1, 2, {{7, 2.0}}, 5.0},
      {1, 6, {{6, 3.0}, {8, 1.0}}, 1.0},
      // y(2) - y(1) - (y'(1) + y'(2))/2 and y'(2) - y'(1) - (y''(1) + y''(2))/2.
      {1, 7, {{3, -1.0}, {4, -0.5}, {6, 1.0}, {7, -0.5}}, 0.0},
      {1, 8, {{4, -1.0}, {5, -0.5}, {7, 1.0}, {8, -0.5}}, 0.0},
      // The cubic rule, s = H/24: subinterval 1 of y' takes the first-interval rule
      // (9, 19, -5, 1) on nodes 0 to 3, subinterval 2 the interior rule (-1, 13, 13, -1) on
      // nodes 0 to 3, subinterval 4 of y the last-interval rule (1, -5, 19, 9) on nodes 1 to 4.
      {2, 5, {{1, -1.0}, {2, -(9 * s)}, {4, 1.0}, {5, -(19 * s)}, {8, 5 * s}, {11, -s}}, 0.0},
      {2, 8, {{2, s}, {4, -1.0}, {5, -(13 * s)}, {7, 1.0}, {8, -(13 * s)}, {11, s}}, 0.0},
      {2, 13, {{4, -s}, {7, 5 * s}, {9, -1.0}, {10, -(19 * s)}, {12, 1.0}, {13, -(9 * s)}},
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MDL " + std::to_string(c.MDL) + ", row " + std::to_string(c.row));
    Solve solve(problem, 4, SolvePath::kLocalRules);
    const SparseSystem system =
        assemble_local_rule_system(solve.shape, solve.tables, rule_order_of(c.MDL), 1.0);
    ASSERT_EQ(system.n, 15);
    EXPECT_EQ(row(system, c.row), c.entries);
    EXPECT_EQ(system.b[c.row], c.rhs);
  }
}

// A code that names the same order twice adds its weight twice; a code outside the format is
// rejected as the global system rejects it.
TEST(LocalRuleSystem, ConditionCodesAsTheGlobalSystemReadsThem) {
  const auto pose = [](double code, std::int32_t bnode) {
    return [=](const SystemShape& shape, double, double, CoreTables& t) {
      t.KEQ(1, 1, 2) = 1;
      for (std::int32_t l = 0; l <= shape.N; ++l) {
        t.PEQ(1, 1, 2, l) = 1.0;
        t.FEQ(1, l) = 0.0;
      }
      t.BCODE(1, 1) = code;
      t.BNODE(1, 1) = bnode;
      t.BCOEF(1, 1, 0) = 1.5;
      t.BCOEF(1, 1, 1) = 2.0;
    };
  };
  {
    Solve solve({"0.1", {2}, 0.0, 4.0, pose(0.1, 0)}, 4, SolvePath::kLocalRules);
    const SparseSystem system =
        assemble_local_rule_system(solve.shape, solve.tables, rule_order_of(1), 1.0);
    EXPECT_EQ(row(system, 1), (Row{{0, 6.0}, {1, 2.0}}));
  }
  Solve solve({"order 2", {2}, 0.0, 4.0, pose(0.28888888, 0)}, 4, SolvePath::kLocalRules);
  try {
    assemble_local_rule_system(solve.shape, solve.tables, rule_order_of(1), 1.0);
    ADD_FAILURE() << "not rejected";
  } catch (const RunRejected& rejection) {
    EXPECT_STREQ(rejection.what(), "condition 1, unknown 1: bcode names order 2, mord is 2");
  }
}

}  // namespace
}  // namespace qiro
