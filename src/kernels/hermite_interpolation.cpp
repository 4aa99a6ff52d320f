#include "kernels/hermite_interpolation.hpp"

#include <algorithm>
#include <cstddef>

namespace qiro {

namespace {

// The subinterval [nodes(l), nodes(l+1)] that holds X.
std::size_t subinterval_of(const std::vector<double>& nodes, double X) {
  const std::size_t last = nodes.size() - 1;
  const bool ascending = nodes.front() <= nodes.back();
  const auto after = ascending
                         ? std::upper_bound(nodes.begin(), nodes.end(), X)
                         : std::upper_bound(nodes.begin(), nodes.end(), X, std::greater<>());
  const auto l = static_cast<std::size_t>(after - nodes.begin());
  return std::min(l == 0 ? 0 : l - 1, last - 1);
}

// The value at t of the polynomial g on [0, 1] with g^(i)(0) = G0(i), g^(i)(1) = G1(i),
// i = 0..q: Newton's form over the nodes 0 (q+1 times) and 1 (q+1 times), whose divided
// differences over a repeated node are the Taylor coefficients G(i)/i!.
double two_point_hermite(const std::vector<double>& G0, const std::vector<double>& G1,
                         double t) {
  const std::size_t q1 = G0.size();
  const std::size_t n = 2 * q1;
  const auto z = [q1](std::size_t i) { return i < q1 ? 0.0 : 1.0; };
  // column r of the table: f[z(i)..z(i+r)], kept in place for i = 0..n-1-r
  std::vector<double> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = i < q1 ? G0[0] : G1[0];
  std::vector<double> coefficient(n);
  coefficient[0] = f[0];
  double factorial = 1;
  for (std::size_t r = 1; r < n; ++r) {
    factorial *= static_cast<double>(r);
    for (std::size_t i = 0; i + r < n; ++i) {
      if (z(i) == z(i + r)) {
        f[i] = (i < q1 ? G0[r] : G1[r]) / factorial;
      } else {
        f[i] = (f[i + 1] - f[i]) / (z(i + r) - z(i));
      }
    }
    coefficient[r] = f[0];
  }
  double value = coefficient[n - 1];
  for (std::size_t r = n - 1; r-- > 0;) value = value * (t - z(r)) + coefficient[r];
  return value;
}

}  // namespace

void interpolate_derivatives(const std::vector<double>& nodes, const Table<double, 3>& YSOL,
                             std::int32_t J, std::int32_t M, double X, std::vector<double>& D) {
  D.assign(static_cast<std::size_t>(M) + 1, 0.0);
  const std::size_t l = subinterval_of(nodes, X);
  const auto node = static_cast<std::int32_t>(l);
  for (std::int32_t k = 0; k <= M; ++k) {
    if (X == nodes[l] || X == nodes[l + 1]) {
      D[static_cast<std::size_t>(k)] = YSOL(J, k, X == nodes[l] ? node : node + 1);
      continue;
    }
    const double h = nodes[l + 1] - nodes[l];
    // g(t) = y^(k)(nodes(l) + t*h): its derivative i at the ends is h^i y^(k+i).
    std::vector<double> G0, G1;
    double scale = 1;
    for (std::int32_t i = 0; k + i <= M; ++i) {
      G0.push_back(scale * YSOL(J, k + i, node));
      G1.push_back(scale * YSOL(J, k + i, node + 1));
      scale *= h;
    }
    D[static_cast<std::size_t>(k)] = two_point_hermite(G0, G1, (X - nodes[l]) / h);
  }
}

}  // namespace qiro
