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

// The N of equal subintervals whose threshold the system on the mesh X is held to.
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

}  // namespace

bool nearly_singular(double condition, SolvePath path, std::int32_t N,
                     const std::vector<double>* X) {
  const double n = X != nullptr ? mesh_equivalent_N(*X) : static_cast<double>(N);
  const bool local_rules = X != nullptr || path == SolvePath::kLocalRules;
  const double threshold = kThresholdScale * (local_rules ? n : (n + 4) * (n + 4));
  return !(condition <= threshold);
}

std::string nearly_singular_warning(double condition) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0e", condition);
  return std::string("warning: the system is nearly singular (condition about ") + digits +
         "): the problem may have no solution or many";
}

}  // namespace qiro
