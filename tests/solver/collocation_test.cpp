// The solve of a posed problem whose tables the caller fills itself, without PROBDEF and
// without a report: y'' = 2 on [0, 1] with y(0) = 0 and y(1) = 1, whose solution y = x^2 both
// rules integrate exactly (y'' constant, y' linear), so that every node value is x^2, 2x and 2
// to rounding on either path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "solver/collocation.hpp"
#include "solver/error_estimate.hpp"
#include "solver/posed_problem.hpp"

namespace qiro {
namespace {

struct Case {
  SolvePath path;
  std::int32_t MDL;
  std::int32_t N;
};

const Case kCases[] = {
    {SolvePath::kGlobalMatrix, 1, 8},  {SolvePath::kGlobalMatrix, 2, 8},
    {SolvePath::kLocalRules, 1, 8},    {SolvePath::kLocalRules, 2, 8},
    {SolvePath::kGlobalMatrix, 2, 31}, {SolvePath::kLocalRules, 2, 31},
};

// MORD = (2): one unknown of order 2.
struct OrderTwo {
  OrderTwo() { MORD(1) = 2; }
  Table<std::int32_t, 1> MORD{{Bounds{1, 1}}};
};

// y'' = 2, y(A) = 0 (code 0.08888888 at BNODE 0), y(B) = 1 (code 1.08888888), posed by hand
// on N subintervals of [0, 1]; WITH_CONDITIONS false leaves every code -3, no term, and the
// system singular.
PosedProblem square_problem(const OrderTwo& orders, std::int32_t MDL, std::int32_t N,
                            bool with_conditions = true) {
  PosedProblem problem =
      create_problem(0.0, 1.0, MDL, make_shape(1, 2, N, 2, N + 1 + 2, orders.MORD));
  ProblemTables& tables = problem.tables;
  tables.KEQ(1, 1, 2) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    tables.PEQ(1, 1, 2, l) = 1.0;
    tables.FEQ(1, l) = 2.0;
  }
  if (with_conditions) {
    tables.BCODE(1, 1) = 0.08888888;
    tables.BCODE(2, 1) = 1.08888888;
  }
  tables.BCOEF(1, 1, 0) = 1.0;
  tables.BCOEF(2, 1, 0) = 1.0;
  tables.BVAL(1) = 0.0;
  tables.BVAL(2) = 1.0;
  return problem;
}

TEST(Collocation, SolvesAProblemPosedByHandOnEitherPath) {
  const OrderTwo orders;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(c.path) << " MDL " << c.MDL
                                    << " N " << c.N);
    PosedProblem problem = square_problem(orders, c.MDL, c.N);
    StageTimes times;
    const std::optional<Table<double, 3>> YSOL = solve_collocation(problem, c.path, &times);
    ASSERT_TRUE(YSOL.has_value());
    for (std::int32_t l = 0; l <= c.N; ++l) {
      const double x = (1.0 * l) / c.N;
      EXPECT_NEAR((*YSOL)(1, 0, l), x * x, 1e-13) << "node " << l;
      EXPECT_NEAR((*YSOL)(1, 1, l), 2 * x, 1e-12) << "node " << l;
      EXPECT_NEAR((*YSOL)(1, 2, l), 2.0, 1e-12) << "node " << l;
    }
    // The sizes are left as they were; the tables were taken over.
    EXPECT_EQ(problem.shape.N, c.N);
    EXPECT_EQ(problem.MDL, c.MDL);
    EXPECT_EQ(problem.tables.PEQ.size(), 0u);
    EXPECT_EQ(problem.tables.KEQ.size(), 0u);
    EXPECT_GE(times.assembly, 0.0);
  }
}

TEST(Collocation, ASystemWithoutConditionsIsSingularOnEitherPath) {
  const OrderTwo orders;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(c.path) << " MDL " << c.MDL);
    PosedProblem problem = square_problem(orders, c.MDL, c.N, false);
    EXPECT_FALSE(solve_collocation(problem, c.path).has_value());
  }
}

TEST(Collocation, EstimatesTheErrorOfAProblemPosedByHand) {
  // The rules solve y = x^2 exactly: the differences on the coarser grids are rounding, the
  // estimate is given with no flag and no observed order.
  const OrderTwo orders;
  for (const SolvePath path : {SolvePath::kGlobalMatrix, SolvePath::kLocalRules}) {
    PosedProblem problem = square_problem(orders, 2, 16);
    const RunConditions conditions{problem.tables.BCODE, problem.tables.BNODE};
    const std::optional<Table<double, 3>> YSOL = solve_collocation(problem, path);
    ASSERT_TRUE(YSOL.has_value());
    const ProblemOnGrid pose_on = [&](std::int32_t n) { return square_problem(orders, 2, n); };
    const std::vector<EstimateRow> rows =
        estimate_error(problem, conditions, pose_on, path, *YSOL);
    ASSERT_EQ(rows.size(), 3u);
    const double largest[] = {1.0, 2.0, 2.0};  // max |y|, |y'|, |y''| on [0, 1]
    for (const EstimateRow& row : rows) {
      SCOPED_TRACE(row.order);
      EXPECT_EQ(row.unknown, 1);
      EXPECT_NEAR(row.max_abs_value, largest[row.order], 1e-12);
      ASSERT_TRUE(row.estimated_max_error.has_value());
      EXPECT_LT(*row.estimated_max_error, 1e-12);
      EXPECT_FALSE(row.observed_order.has_value());
      EXPECT_EQ(row.flag, "");
    }
  }
}

}  // namespace
}  // namespace qiro

namespace qiro {
namespace {

// The graded mesh x(t) = (exp(2t) - 1)/(exp(2) - 1), t = l/N: its subintervals widen smoothly
// by a factor of about 7 from A = 0 to B = 1.
std::vector<double> graded_mesh(std::int32_t N) {
  std::vector<double> X;
  for (std::int32_t l = 0; l <= N; ++l) X.push_back(std::expm1(2.0 * l / N) / std::expm1(2.0));
  X.back() = 1.0;
  return X;
}

// y'' = F(x) with y(0) = Y0, y(1) = Y1, posed by hand on the mesh X for the local rules of
// order P; returns the largest error of y, y', y'' at the nodes against EXACT(k, x).
double mesh_error(std::int32_t P, const std::vector<double>& X, double (*F)(double),
                  double (*exact)(int k, double x)) {
  const OrderTwo orders;
  const auto N = static_cast<std::int32_t>(X.size() - 1);
  PosedProblem problem = square_problem(orders, 2, N);
  for (std::int32_t l = 0; l <= N; ++l) problem.tables.FEQ(1, l) = F(X[l]);
  problem.tables.BVAL(1) = exact(0, 0.0);
  problem.tables.BVAL(2) = exact(0, 1.0);
  problem.rule_order = P;
  problem.X = X;
  const std::optional<Table<double, 3>> YSOL = solve_collocation(problem, SolvePath::kLocalRules);
  EXPECT_TRUE(YSOL.has_value());
  if (!YSOL) return INFINITY;
  double error = 0;
  for (std::int32_t l = 0; l <= N; ++l) {
    for (int k = 0; k <= 2; ++k) error = std::max(error, std::fabs((*YSOL)(1, k, l) - exact(k, X[l])));
  }
  return error;
}

TEST(Collocation, LocalRulesOnAVaryingMeshAreExactForPolynomialsOfTheirDegree) {
  // y = x^P: y'' of degree P-2 and y' of degree P-1, which the rules of order P integrate
  // exactly over every subinterval, whatever its neighbours.
  struct Case {
    std::int32_t P;
    double (*F)(double);
    double (*exact)(int, double);
  };
  const Case cases[] = {
      {2, [](double) { return 2.0; },
       [](int k, double x) { return k == 0 ? x * x : k == 1 ? 2 * x : 2.0; }},
      {4, [](double x) { return 12 * x * x; },
       [](int k, double x) { return k == 0 ? std::pow(x, 4) : k == 1 ? 4 * std::pow(x, 3) : 12 * x * x; }},
      {6, [](double x) { return 30 * std::pow(x, 4); },
       [](int k, double x) { return k == 0 ? std::pow(x, 6) : k == 1 ? 6 * std::pow(x, 5) : 30 * std::pow(x, 4); }},
      {8, [](double x) { return 56 * std::pow(x, 6); },
       [](int k, double x) { return k == 0 ? std::pow(x, 8) : k == 1 ? 8 * std::pow(x, 7) : 56 * std::pow(x, 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.P);
    EXPECT_LE(mesh_error(c.P, graded_mesh(17), c.F, c.exact), 1e-11);
  }
}

TEST(Collocation, LocalRulesOnAVaryingMeshKeepTheirOrder) {
  // y = sin(pi x), y'' = -pi^2 sin(pi x): halving every subinterval of the graded mesh (the
  // mesh of 2N is the same map) divides the error by about 2^P.
  const auto F = [](double x) { return -M_PI * M_PI * std::sin(M_PI * x); };
  const auto exact = [](int k, double x) {
    return k == 0 ? std::sin(M_PI * x) : k == 1 ? M_PI * std::cos(M_PI * x)
                                                : -M_PI * M_PI * std::sin(M_PI * x);
  };
  for (const std::int32_t P : {2, 4, 6}) {
    SCOPED_TRACE(testing::Message() << "order " << P);
    const double coarse = mesh_error(P, graded_mesh(40), F, exact);
    const double fine = mesh_error(P, graded_mesh(80), F, exact);
    const double observed = std::log2(coarse / fine);
    EXPECT_NEAR(observed, P, 0.3) << coarse << " " << fine;
  }
}

}  // namespace
}  // namespace qiro
