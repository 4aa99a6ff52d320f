#include "solver/error_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/run_end.hpp"
#include "solver/collocation.hpp"

namespace qiro {

namespace {

// Differences no larger than this many units of rounding times (N+1)^2, relative to the size of
// the unknown, are taken for rounding alone. The rounding of the solve grows with the size of
// the system; the problems that the rules solve exactly show it growing as about N^2.6 from
// N = 1000 to 3000 and staying a hundred times below this bound up to N = 5000.
constexpr double kRoundingUnits = 4;

// The observed orders the estimate accepts, p - below .. p + above: where the grids resolve the
// solution, the deviation from p falls by 2^q at each halving of H, q the power between the
// leading term of the rule's error and the next (2 for the trapezoidal rule, whose expansion
// holds even powers alone; 1 for the cubic rule with its end forms, and for the local rules of
// higher order, whose end forms are one-sided as well); doc/accuracy.md gives the measurements
// the band is drawn from.
struct OrderBand {
  double below;
  double above;
};
OrderBand accepted_orders(int p) {
  return p == 2 ? OrderBand{0.3, 0.3} : OrderBand{0.8, 0.5};
}

// The condition whose point is no node of the grid of N/STEP subintervals: one that names a
// node s of the run's grid, 1 <= s < N, through BNODE (its code's integer part not 1) with s
// not a multiple of STEP; 0 when every condition's point is a node there.
std::int32_t condition_off_grid(const SystemShape& shape, const RunConditions& conditions,
                                std::int32_t step) {
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      const auto P = static_cast<std::int32_t>(conditions.BCODE(c, j));
      const std::int32_t s = conditions.BNODE(c, j);
      if (P >= -1 && P != 1 && s >= 1 && s % step != 0) return c;
    }
  }
  return 0;
}

// The flag of an estimate that lacks a grid because condition C has no node there.
std::string off_grid_flag(std::int32_t c) { return "condition " + std::to_string(c) + " off grid"; }

// The solution on N/STEP subintervals of the same problem, its conditions at the abscissas of
// the run's own (node s of the run's grid is node s/STEP there), or none when its system is
// singular.
std::optional<Table<double, 3>> solve_coarser(std::int32_t step, const PosedProblem& fine,
                                              const RunConditions& conditions,
                                              const ProblemOnGrid& pose_on, SolvePath path) {
  const SystemShape& shape = fine.shape;
  PosedProblem problem = pose_on(shape.N / step);
  problem.rule_order = fine.rule_order;
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      const std::int32_t s = conditions.BNODE(c, j);
      problem.tables.BNODE(c, j) = s >= 1 ? s / step : s;
    }
  }
  return solve_collocation(problem, path);
}

// The largest |FINE(j,k,fine_step*m) - COARSE(j,k,coarse_step*m)| over m = 0..M; NaN when a
// difference is not a number.
double largest_difference(const Table<double, 3>& fine, std::int32_t fine_step,
                          const Table<double, 3>& coarse, std::int32_t coarse_step,
                          std::int32_t M, std::int32_t j, std::int32_t k) {
  double largest = 0;
  for (std::int32_t m = 0; m <= M; ++m) {
    const double difference = std::fabs(fine(j, k, fine_step * m) - coarse(j, k, coarse_step * m));
    if (std::isnan(difference)) return difference;
    largest = std::max(largest, difference);
  }
  return largest;
}

double largest_magnitude(const Table<double, 3>& YSOL, std::int32_t N, std::int32_t j,
                         std::int32_t k) {
  double largest = 0;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double magnitude = std::fabs(YSOL(j, k, l));
    if (std::isnan(magnitude)) return magnitude;
    largest = std::max(largest, magnitude);
  }
  return largest;
}

// The rounding of derivative k of unknown j: kRoundingUnits (N+1)^2 units of rounding of the
// size of the unknown, which for derivative k is the largest over its derivatives k' of
// max|y_j^(k')| * |B - A|^(k' - k) (each derivative carried to the scale of the k-th).
double rounding_level(const std::vector<EstimateRow>& rows, std::size_t first, std::int32_t m,
                      std::int32_t k, double length, std::int32_t N) {
  double size = 0;
  for (std::int32_t q = 0; q <= m; ++q) {
    size = std::max(size, rows[first + q].max_abs_value * std::pow(length, q - k));
  }
  const double nodes = N + 1.0;
  return kRoundingUnits * nodes * nodes * std::numeric_limits<double>::epsilon() * size;
}

// The coarser solutions: at N/2 and, where it exists, at N/4.
struct CoarserLevels {
  std::optional<Table<double, 3>> half;
  std::optional<Table<double, 3>> quarter;
  std::string no_quarter = "unchecked";  // the flag of a row that needs the missing quarter
};

// Fills the estimate, observed order and flag of ROW from the coarser levels.
void estimate_row(EstimateRow& row, const Table<double, 3>& YSOL, std::int32_t N,
                  const CoarserLevels& levels, int p, const OrderBand& band, double rounding) {
  const std::int32_t j = row.unknown, k = row.order;
  const double D1 = largest_difference(YSOL, 2, *levels.half, 1, N / 2, j, k);
  if (std::isnan(D1)) {
    row.flag = "nonfinite";
    return;
  }
  row.estimated_max_error = D1 / (std::ldexp(1.0, p) - 1);
  if (D1 <= rounding) return;
  if (!levels.quarter) {
    row.flag = levels.no_quarter;
    return;
  }
  const double D1_common = largest_difference(YSOL, 4, *levels.half, 2, N / 4, j, k);
  const double D2 = largest_difference(*levels.half, 2, *levels.quarter, 1, N / 4, j, k);
  if (std::isnan(D2)) {
    row.flag = "nonfinite";
    return;
  }
  if (D1_common <= rounding || D2 <= rounding) {
    row.flag = "unchecked";
    return;
  }
  const double observed = std::log2(D2 / D1_common);
  row.observed_order = observed;
  if (!(observed >= p - band.below && observed <= p + band.above)) row.flag = "coarse";
}

// The derivatives of one unknown are one discrete function and its integrals, their errors
// of one source: where the order of one of them shows the grids too coarse, every derivative
// of the unknown whose order was measured is flagged with it.
void flag_coarse_unknowns(std::vector<EstimateRow>& rows) {
  for (const EstimateRow& coarse : rows) {
    if (coarse.flag != "coarse") continue;
    for (EstimateRow& row : rows) {
      if (row.unknown == coarse.unknown && row.observed_order && row.flag.empty()) {
        row.flag = "coarse";
      }
    }
  }
}

}  // namespace

RunConditions conditions_of(const PosedProblem& problem) {
  return RunConditions{problem.tables.BCODE, problem.tables.BNODE};
}

void flag_ill_conditioned(std::vector<EstimateRow>& estimate) {
  for (EstimateRow& row : estimate) row.flag = "ill-conditioned";
}

std::vector<EstimateRow> estimate_error(const PosedProblem& problem,
                                        const RunConditions& conditions,
                                        const ProblemOnGrid& pose_on, SolvePath path,
                                        const Table<double, 3>& YSOL) {
  const SolutionOnGrid solve_on = [&](std::int32_t n) {
    return solve_coarser(problem.shape.N / n, problem, conditions, pose_on, path);
  };
  return estimate_error(problem, conditions, solve_on, YSOL);
}

std::vector<EstimateRow> estimate_error(const PosedProblem& problem,
                                        const RunConditions& conditions,
                                        const SolutionOnGrid& solve_on,
                                        const Table<double, 3>& YSOL) {
  const SystemShape& shape = problem.shape;
  const std::int32_t N = shape.N, R = shape.R, MDL = problem.MDL;
  const Table<std::int32_t, 1>& MORD = *shape.MORD;
  std::vector<EstimateRow> rows;
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::int32_t k = 0; k <= MORD(j); ++k) {
      rows.push_back(EstimateRow{j, k, largest_magnitude(YSOL, N, j, k), {}, {}, {}});
    }
  }

  const int p = rule_order_of_solve(MDL, problem.rule_order);
  // The rule of order p needs p nodes: the least N is p - 1.
  const std::int32_t least = p - 1;
  std::string no_estimate = N % 2 != 0 ? "odd" : N / 2 < least ? "small" : "";
  if (no_estimate.empty()) {
    if (const std::int32_t c = condition_off_grid(shape, conditions, 2)) {
      no_estimate = off_grid_flag(c);
    }
  }
  CoarserLevels levels;
  if (no_estimate.empty()) {
    try {
      levels.half = solve_on(N / 2);
    } catch (const RunRejected& rejection) {
      throw RunRejected("the estimate's grid of n = " + std::to_string(N / 2) + ": " +
                        rejection.what());
    }
    if (!levels.half) no_estimate = "singular";
  }
  if (levels.half && (N / 2) % 2 == 0 && N / 4 >= least) {
    if (const std::int32_t c = condition_off_grid(shape, conditions, 4)) {
      levels.no_quarter = off_grid_flag(c);
    } else {
      try {
        levels.quarter = solve_on(N / 4);
      } catch (const RunRejected&) {
        // The third level only checks the order: a problem not posed on it goes without.
      }
    }
  }

  const double length = std::fabs(problem.B - problem.A);
  std::size_t first = 0;  // the row of order 0 of the current unknown
  for (EstimateRow& row : rows) {
    if (row.order == 0) first = static_cast<std::size_t>(&row - rows.data());
    if (!std::isfinite(row.max_abs_value)) {
      row.flag = "nonfinite";
    } else if (!no_estimate.empty()) {
      row.flag = no_estimate;
    } else {
      estimate_row(row, YSOL, N, levels, p, accepted_orders(p),
                   rounding_level(rows, first, MORD(row.unknown), row.order, length, N));
    }
  }
  flag_coarse_unknowns(rows);
  return rows;
}

}  // namespace qiro
