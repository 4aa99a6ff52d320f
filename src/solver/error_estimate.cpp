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

int rule_order(std::int32_t MDL) { return MDL == 1 ? 2 : 4; }

// The least N for which INTMAT builds the rule.
std::int32_t least_subintervals(std::int32_t MDL) { return MDL == 2 ? 3 : 1; }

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
};

// Fills the estimate, observed order and flag of ROW from the coarser levels.
void estimate_row(EstimateRow& row, const Table<double, 3>& YSOL, std::int32_t N,
                  const CoarserLevels& levels, int p, double rounding) {
  const std::int32_t j = row.unknown, k = row.order;
  const double D1 = largest_difference(YSOL, 2, *levels.half, 1, N / 2, j, k);
  if (std::isnan(D1)) {
    row.flag = "nonfinite";
    return;
  }
  row.estimated_max_error = D1 / (std::ldexp(1.0, p) - 1);
  if (D1 <= rounding) return;
  if (!levels.quarter) {
    row.flag = "unchecked";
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
  const double implied = (std::exp2(observed) - 1) / (std::ldexp(1.0, p) - 1);
  if (!(implied >= 0.5 && implied <= 2)) row.flag = "coarse";
}

}  // namespace

std::vector<EstimateRow> estimate_error(const PosedProblem& problem, const ProblemOnGrid& pose_on,
                                        SolvePath path, const Table<double, 3>& YSOL) {
  const SolutionOnGrid solve_on = [&](std::int32_t N) {
    PosedProblem coarser = pose_on(N);
    return solve_collocation(coarser, path);
  };
  return estimate_error(problem, solve_on, YSOL);
}

std::vector<EstimateRow> estimate_error(const PosedProblem& problem, const SolutionOnGrid& solve_on,
                                        const Table<double, 3>& YSOL) {
  const std::int32_t N = problem.shape.N, R = problem.shape.R, MDL = problem.MDL;
  const Table<std::int32_t, 1>& MORD = *problem.shape.MORD;
  std::vector<EstimateRow> rows;
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::int32_t k = 0; k <= MORD(j); ++k) {
      rows.push_back(EstimateRow{j, k, largest_magnitude(YSOL, N, j, k), {}, {}, {}});
    }
  }

  const std::int32_t least = least_subintervals(MDL);
  const char* no_estimate = N % 2 != 0 ? "odd" : N / 2 < least ? "small" : nullptr;
  CoarserLevels levels;
  if (no_estimate == nullptr) {
    try {
      levels.half = solve_on(N / 2);
    } catch (const RunRejected& rejection) {
      throw RunRejected("the estimate's grid of n = " + std::to_string(N / 2) + ": " +
                        rejection.what());
    }
    if (!levels.half) no_estimate = "singular";
  }
  if (levels.half && (N / 2) % 2 == 0 && N / 4 >= least) {
    try {
      levels.quarter = solve_on(N / 4);
    } catch (const RunRejected&) {
      // The third level only checks the order: a problem not posed on it goes without.
    }
  }

  const int p = rule_order(MDL);
  const double length = std::fabs(problem.B - problem.A);
  std::size_t first = 0;  // the row of order 0 of the current unknown
  for (EstimateRow& row : rows) {
    if (row.order == 0) first = static_cast<std::size_t>(&row - rows.data());
    if (!std::isfinite(row.max_abs_value)) {
      row.flag = "nonfinite";
    } else if (no_estimate != nullptr) {
      row.flag = no_estimate;
    } else {
      estimate_row(row, YSOL, N, levels, p,
                   rounding_level(rows, first, MORD(row.unknown), row.order, length, N));
    }
  }
  return rows;
}

}  // namespace qiro
