#include "support/exact_solutions.hpp"

#include <cmath>

namespace qiro::testing {

double builtin_exact(int j, int k, double x) {
  if (j == 1) {
    const double y1[] = {x * x * x * x + 3 * x * x * x + x * x + 4 * x,
                         4 * x * x * x + 9 * x * x + 2 * x + 4, 12 * x * x + 18 * x + 2};
    return y1[k];
  }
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
  if (j == 1) return 4 * s;
  const double w[] = {s, 2 * c, -4 * s, -8 * c, 16 * s};
  return w[k];
}

}  // namespace qiro::testing
