#include "solver/conditioning.hpp"

#include <algorithm>
#include <cmath>

#include <cstdio>

namespace qiro {

namespace {

// The scale of the threshold; a build may set another (QIRO_WELL_POSED_CONDITION).
#ifdef QIRO_WELL_POSED_CONDITION
constexpr double kThresholdScale = QIRO_WELL_POSED_CONDITION;
#else
constexpr double kThresholdScale = 5e3;
#endif

}  // namespace

bool nearly_singular(double condition, SolvePath path, double N) {
  const double n = N;
  const double threshold =
      kThresholdScale * (path == SolvePath::kLocalRules ? n : (n + 4) * (n + 4));
  return !(condition <= threshold);
}

double mesh_equivalent_N(const std::vector<double>& X) {
  double narrowest = std::fabs(X[1] - X[0]);
  double widest = narrowest;
  for (std::size_t l = 2; l < X.size(); ++l) {
    const double h = std::fabs(X[l] - X[l - 1]);
    narrowest = std::min(narrowest, h);
    widest = std::max(widest, h);
  }
  return std::fabs(X.back() - X.front()) * widest / (narrowest * narrowest);
}

std::string nearly_singular_warning(double condition) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0e", condition);
  return std::string("warning: the system is nearly singular (condition about ") + digits +
         "): the problem may have no solution or many";
}

}  // namespace qiro
