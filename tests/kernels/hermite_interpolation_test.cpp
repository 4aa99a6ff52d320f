// Hermite interpolation between the nodes, against closed forms: polynomials of the degree
// each derivative's interpolant holds are reproduced to rounding, on equal and unequal nodes,
// ascending or descending; sin x converges at the order h^(2(M-k)+2).
#include "kernels/hermite_interpolation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace qiro {
namespace {

using Derivative = std::function<double(int k, double x)>;

// YSOL(1, k, l) = derivative k of the function at node l, k = 0..M.
Table<double, 3> node_values(const std::vector<double>& nodes, int M, const Derivative& f) {
  const auto N = static_cast<std::int64_t>(nodes.size()) - 1;
  Table<double, 3> YSOL({Bounds{1, 1}, Bounds{0, M}, Bounds{0, N}});
  for (std::int64_t l = 0; l <= N; ++l) {
    for (int k = 0; k <= M; ++k) YSOL(1, k, l) = f(k, nodes[static_cast<std::size_t>(l)]);
  }
  return YSOL;
}

TEST(HermiteInterpolation, ReproducesPolynomialsOfItsDegree) {
  // f = x^5 - 2x^3 + x, M = 2: the value's interpolant has degree 5, so derivative 0 is exact.
  const Derivative f = [](int k, double x) {
    switch (k) {
      case 0: return std::pow(x, 5) - 2 * std::pow(x, 3) + x;
      case 1: return 5 * std::pow(x, 4) - 6 * x * x + 1;
      default: return 20 * std::pow(x, 3) - 12 * x;
    }
  };
  const std::vector<std::vector<double>> meshes = {
      {0.0, 0.25, 0.5, 0.75, 1.0}, {0.0, 0.1, 0.4, 0.45, 1.0}, {1.0, 0.6, 0.2, -0.3}};
  for (const std::vector<double>& nodes : meshes) {
    const Table<double, 3> YSOL = node_values(nodes, 2, f);
    std::vector<double> D;
    for (const double x : {nodes.front(), 0.05, 0.3, 0.42, 0.5, 0.77, nodes.back()}) {
      interpolate_derivatives(nodes, YSOL, 1, 2, x, D);
      EXPECT_NEAR(D[0], f(0, x), 1e-14) << x;
    }
  }
}

TEST(HermiteInterpolation, ConvergesAtTheOrderOfItsDegree) {
  const Derivative f = [](int k, double x) {
    const double values[] = {std::sin(x), std::cos(x), -std::sin(x)};
    return values[k];
  };
  const int M = 2;
  double previous[3] = {0, 0, 0};
  for (const int N : {8, 16, 32}) {
    std::vector<double> nodes;
    for (int l = 0; l <= N; ++l) nodes.push_back(2.0 * l / N);
    const Table<double, 3> YSOL = node_values(nodes, M, f);
    double error[3] = {0, 0, 0};
    std::vector<double> D;
    for (int p = 0; p < 97; ++p) {
      const double x = 2.0 * (p + 0.37) / 97;
      interpolate_derivatives(nodes, YSOL, 1, M, x, D);
      for (int k = 0; k <= M; ++k) error[k] = std::max(error[k], std::fabs(D[k] - f(k, x)));
    }
    if (N > 8) {
      for (int k = 0; k <= M; ++k) {
        EXPECT_NEAR(std::log2(previous[k] / error[k]), 2 * (M - k) + 2, 0.3) << k;
      }
    }
    std::copy(error, error + 3, previous);
  }
}

}  // namespace
}  // namespace qiro
