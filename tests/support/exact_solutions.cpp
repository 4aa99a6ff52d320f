/*
 * Evaluates closed-form solutions and their derivatives at x, mostly by tabulating the orders and
 * picking entry k, which must lie inside the table because nothing checks it.
 */
#include "support/exact_solutions.hpp"

#include <cmath>
#include <numbers>

namespace qiro::testing {

double builtin_exact(int j, int k, double x) {
  if (j == 1) {
    const double y1[] = {x * x * x * x + 3 * x * x * x + x * x + 4 * x,
                         4 * x * x * x + 9 * x * x + 2 * x + 4, 12 * x * x + 18 * x + 2};
    return y1[k];
  }
  // y2 equals y1'', so its first entry repeats the last one of y1.
  const double y2[] = {12 * x * x + 18 * x + 2, 24 * x + 18, 24};
  return y2[k];
}

double oscillator_exact(int /*j*/, int k, double x) {
  const double s = std::sin(x), c = std::cos(x);
  const double y[] = {(1 + x) * s, s + (1 + x) * c, 2 * c - (1 + x) * s};
  return y[k];
}

double beam_exact(int j, int k, double x) {
  const double s = std::sin(2 * x), c = std::cos(2 * x);
  // The reaction has no table of derivatives; k is ignored here.
  if (j == 1) return 4 * s;
  const double w[] = {s, 2 * c, -4 * s, -8 * c, 16 * s};
  return w[k];
}

double bessel_exact(int /*j*/, int k, double x) {
  const double A = 2;
  const auto J = [](double t) { return std::cyl_bessel_j(1.0, t); };
  const auto Y = [](double t) { return std::cyl_neumann(1.0, t); };
  const auto J_slope = [](double t) {
    return (std::cyl_bessel_j(0.0, t) - std::cyl_bessel_j(2.0, t)) / 2;
  };
  const auto Y_slope = [](double t) {
    return (std::cyl_neumann(0.0, t) - std::cyl_neumann(2.0, t)) / 2;
  };
  // By the Wronskian J1 Y1' - J1' Y1 = 2/(pi t), this factor makes u(A) = 1; in u_slope the two
  // products cancel at x = A. x must be positive.
  const double scale = std::numbers::pi * A / 2;
  const double u = scale * (Y_slope(A) * J(x) - J_slope(A) * Y(x));
  const double u_slope = scale * (Y_slope(A) * J_slope(x) - J_slope(A) * Y_slope(x));
  const double y[] = {u, u_slope, -u_slope / x - (1 - 1 / (x * x)) * u};
  return y[k];
}

}  // namespace qiro::testing
