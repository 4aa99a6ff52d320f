#include "solver/mesh_adaptation/mesh_adaptation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernels/local_weights.hpp"

namespace qiro {

namespace {

// The most meshes solved for one tolerance: each refines the worst subintervals at least
// twofold, so that a tolerance still unmet after this many is out of reach of the rounding.
constexpr std::int32_t kMostMeshes = 60;
// The most times a mesh whose system is singular is cut into halves before the run stops as
// singular: a layer far thinner than the subintervals leaves the system of a coarse mesh
// singular to the pivot threshold, and a mesh finer by a factor of 256 resolves it enough.
constexpr std::int32_t kMostSingularCuts = 8;
// The most pieces a subinterval is cut into on one step, and the largest ratio of the widths
// of neighbouring subintervals.
constexpr std::int32_t kMostPieces = 8;
constexpr double kGrading = 2.0;
// The most subintervals a step makes of one, over the mesh: on a mesh that does not resolve
// the solution the defects are large everywhere, and the step refines where they are largest.
constexpr double kMostGrowth = 2.0;
// The next mesh aims at this fraction of the tolerance.
constexpr double kAim = 0.25;

// The highest order controlled of unknown j.
std::int32_t controlled_level(const ControlledDerivatives& controlled, std::int32_t j) {
  return std::min((*controlled.MORD)(j), std::max(controlled.MPT, 0));
}

// The largest of |YP - YQ| / (1 + |YP|) over the controlled derivatives at every node.
double scaled_difference(const ControlledDerivatives& controlled, std::int32_t N,
                         const Table<double, 3>& YP, const Table<double, 3>& YQ) {
  double largest = 0;
  for (std::int32_t j = 1; j <= controlled.R; ++j) {
    for (std::int32_t k = 0; k <= controlled_level(controlled, j); ++k) {
      for (std::int32_t l = 0; l <= N; ++l) {
        const double difference = std::fabs(YP(j, k, l) - YQ(j, k, l));
        largest = std::max(largest, difference / (1 + std::fabs(YP(j, k, l))));
      }
    }
  }
  return largest;
}

// Every derivative's largest magnitude and largest |YP - YQ| over the nodes.
std::vector<EstimateRow> estimate_rows(const ControlledDerivatives& controlled, std::int32_t N,
                                       const Table<double, 3>& YP, const Table<double, 3>& YQ) {
  std::vector<EstimateRow> rows;
  for (std::int32_t j = 1; j <= controlled.R; ++j) {
    for (std::int32_t k = 0; k <= (*controlled.MORD)(j); ++k) {
      EstimateRow row{j, k, 0, 0.0, std::nullopt, ""};
      for (std::int32_t l = 0; l <= N; ++l) {
        row.max_abs_value = std::max(row.max_abs_value, std::fabs(YP(j, k, l)));
        row.estimated_max_error =
            std::max(*row.estimated_max_error, std::fabs(YP(j, k, l) - YQ(j, k, l)));
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The rule of order P over subinterval l applied to derivative k+1 of unknown j of Y.
double rule_integral(std::int32_t P, const std::vector<double>& X, const Table<double, 3>& Y,
                     std::int32_t j, std::int32_t k, std::int32_t l, std::vector<double>& W) {
  const auto N = static_cast<std::int32_t>(X.size() - 1);
  mesh_rule_weights(P, N, X.data(), l, W.data());
  const std::int32_t first = stencil_first_node(P, N, l);
  double integral = 0;
  for (std::int32_t q = 0; q < P; ++q) integral += W[q] * Y(j, k + 1, first + q);
  return integral;
}

// ETA(1:N): the defect of the relations of each subinterval, the rule of order P against that
// of order P+2 on the solution YQ, relative to TOL*(1 + |y^(k)|).
std::vector<double> local_indicators(const ControlledDerivatives& controlled,
                                     const std::vector<double>& X, const Table<double, 3>& YQ,
                                     std::int32_t P, double TOL) {
  const auto N = static_cast<std::int32_t>(X.size() - 1);
  std::vector<double> ETA(static_cast<std::size_t>(N), 0.0);
  std::vector<double> W(static_cast<std::size_t>(P) + 2);
  for (std::int32_t l = 1; l <= N; ++l) {
    double& eta = ETA[static_cast<std::size_t>(l - 1)];
    for (std::int32_t j = 1; j <= controlled.R; ++j) {
      for (std::int32_t k = 0; k < (*controlled.MORD)(j); ++k) {
        const double defect = std::fabs(rule_integral(P, X, YQ, j, k, l, W) -
                                        rule_integral(P + 2, X, YQ, j, k, l, W));
        const double size = std::max(std::fabs(YQ(j, k, l - 1)), std::fabs(YQ(j, k, l)));
        eta = std::max(eta, defect / (TOL * (1 + size)));
      }
    }
  }
  return ETA;
}

// X with every subinterval cut into PIECES equal ones.
std::vector<double> cut_mesh(const std::vector<double>& X, std::int32_t pieces) {
  std::vector<double> cut;
  for (std::size_t l = 1; l < X.size(); ++l) {
    for (std::int32_t i = 0; i < pieces; ++i) {
      cut.push_back(X[l - 1] + (X[l] - X[l - 1]) * i / pieces);
    }
  }
  cut.push_back(X.back());
  return cut;
}

// Whether the abscissa x is one of FIXED (ordered as the mesh).
bool is_fixed(const std::vector<double>& fixed, double x) {
  return std::find(fixed.begin(), fixed.end(), x) != fixed.end();
}

// A run of old subintervals FIRST..LAST (node indices first-1 .. last) that becomes PIECES
// equal new ones.
struct Cell {
  std::size_t from;  // node index of its start
  std::size_t to;    // node index of its end
  std::int64_t pieces;
};

double new_width(const std::vector<double>& X, const Cell& cell) {
  return std::fabs(X[cell.to] - X[cell.from]) / static_cast<double>(cell.pieces);
}

// Adds pieces to every cell whose new subintervals would be more than kGrading times as wide
// as those of the cell before it (a forward pass) or after it (a backward pass).
void grade(const std::vector<double>& X, std::vector<Cell>& cells) {
  const auto widen = [&](Cell& cell, const Cell& neighbour) {
    const double most = kGrading * new_width(X, neighbour);
    const double width = std::fabs(X[cell.to] - X[cell.from]);
    if (width / static_cast<double>(cell.pieces) > most) {
      cell.pieces = static_cast<std::int64_t>(std::ceil(width / most));
    }
  };
  for (std::size_t c = 1; c < cells.size(); ++c) widen(cells[c], cells[c - 1]);
  for (std::size_t c = cells.size() - 1; c-- > 0;) widen(cells[c], cells[c + 1]);
}

// The pieces subinterval l is cut into for the aim AIM: (ETA(l)/AIM)^(1/(P+1)), rounded up,
// at most kMostPieces; 0 when that is below 1.
std::int64_t pieces_for(double eta, double aim, double exponent) {
  const double m = std::pow(eta / aim, exponent);
  if (m < 1) return 0;
  return std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(m)), kMostPieces);
}

// The aim AIM raised until the subintervals cut make at most kMostGrowth times as many; the
// aim WORST/2 cuts only the subintervals within a factor 2 of the worst, which that allows.
double aim_within_growth(const std::vector<double>& ETA, double aim, double worst,
                         double exponent) {
  const auto count = [&](double a) {
    double subintervals = 0;
    for (const double eta : ETA) subintervals += std::max<std::int64_t>(pieces_for(eta, a, exponent), 1);
    return subintervals;
  };
  const double most = kMostGrowth * static_cast<double>(ETA.size());
  if (count(aim) <= most) return aim;
  double low = std::log(aim), high = std::log(worst / 2);
  for (int step = 0; step < 40; ++step) {
    const double middle = (low + high) / 2;
    (count(std::exp(middle)) <= most ? high : low) = middle;
  }
  return std::exp(high);
}

}  // namespace

std::vector<double> refined_mesh(const std::vector<double>& X, const std::vector<double>& ETA,
                                 double E, const std::vector<double>& fixed, std::int32_t P) {
  const double exponent = 1.0 / (P + 1);
  double sum = 0, root_sum = 0, worst = 0;
  for (const double eta : ETA) {
    sum += eta;
    root_sum += std::pow(eta, exponent);
    worst = std::max(worst, eta);
  }
  if (worst == 0) return cut_mesh(X, 2);
  // The error the problem makes of the defects: E = carried * (sum of the defects); the next
  // mesh's defects, each eta/m^(P+1) on m pieces, sum to root_sum * aim^(P/(P+1)).
  const double carried = E / sum;
  const double aim = aim_within_growth(
      ETA, std::min(std::pow(kAim / (carried * root_sum), (P + 1.0) / P), worst / 2), worst,
      exponent);
  std::vector<Cell> cells;
  std::size_t joined = 0;
  const std::size_t N = ETA.size();
  for (std::size_t l = 1; l <= N; ++l) {
    const std::int64_t pieces = pieces_for(ETA[l - 1], aim, exponent);
    if (pieces > 0) {
      cells.push_back({l - 1, l, pieces});
      continue;
    }
    // Joins subinterval l with l+1 when both are far below the aim: the joined one's defect,
    // (eta_l^(1/(P+1)) + eta_(l+1)^(1/(P+1)))^(P+1), a quarter of it at most.
    if (l < N && N - joined > static_cast<std::size_t>(P) + 1 && !is_fixed(fixed, X[l])) {
      const double joined_defect =
          std::pow(std::pow(ETA[l - 1], exponent) + std::pow(ETA[l], exponent), P + 1.0);
      if (joined_defect <= aim / 4) {
        cells.push_back({l - 1, l + 1, 1});
        ++joined;
        ++l;
        continue;
      }
    }
    cells.push_back({l - 1, l, 1});
  }
  grade(X, cells);
  std::vector<double> next;
  for (const Cell& cell : cells) {
    for (std::int64_t i = 0; i < cell.pieces; ++i) {
      next.push_back(X[cell.from] + (X[cell.to] - X[cell.from]) * static_cast<double>(i) /
                                        static_cast<double>(cell.pieces));
    }
  }
  next.push_back(X.back());
  return next;
}

std::optional<AdaptedSolution> adapt_mesh(const std::vector<double>& X0,
                                          const std::vector<double>& fixed,
                                          const ControlledDerivatives& controlled,
                                          std::int32_t P, const MeshControl& control,
                                          const MeshSolve& solve) {
  // The rules of order P+2 interpolate at P+2 nodes.
  const auto N0 = static_cast<std::int32_t>(X0.size() - 1);
  std::vector<double> X = N0 >= P + 1 ? X0 : cut_mesh(X0, (P + 1 + N0 - 1) / N0);
  AdaptedSolution last;
  MeshIterate previous;
  std::int32_t singular_cuts = 0;
  for (std::int32_t mesh = 1; mesh <= kMostMeshes; ++mesh) {
    double condition = 0, condition_high = 0;
    std::optional<Table<double, 3>> YP = solve(X, P, previous, condition);
    std::optional<Table<double, 3>> YQ;
    if (YP) YQ = solve(X, P + 2, previous, condition_high);
    if (!YQ) {
      std::vector<double> cut = cut_mesh(X, 2);
      if (++singular_cuts > kMostSingularCuts ||
          static_cast<std::int64_t>(cut.size()) > control.max_nodes) {
        return std::nullopt;
      }
      X = std::move(cut);
      continue;
    }
    const auto N = static_cast<std::int32_t>(X.size() - 1);
    const double E = scaled_difference(controlled, N, *YP, *YQ) / control.tolerance;
    last.estimate = estimate_rows(controlled, N, *YP, *YQ);
    last.YSOL = std::move(*YP);
    last.condition = condition;
    last.estimated_error = E * control.tolerance;
    last.met = E <= 1;
    if (last.met) {
      last.X = std::move(X);
      return last;
    }
    std::vector<double> next =
        refined_mesh(X, local_indicators(controlled, X, *YQ, P, control.tolerance), E, fixed, P);
    last.X = std::move(X);
    if (static_cast<std::int64_t>(next.size()) > control.max_nodes) break;
    previous = MeshIterate{&last.X, &last.YSOL};
    X = std::move(next);
  }
  return last;
}

}  // namespace qiro
