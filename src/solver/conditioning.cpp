#include "solver/conditioning.hpp"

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

bool nearly_singular(double condition, SolvePath path, std::int32_t N) {
  const double n = N;
  const double threshold =
      kThresholdScale * (path == SolvePath::kLocalRules ? n : (n + 4) * (n + 4));
  return !(condition <= threshold);
}

std::string nearly_singular_warning(double condition) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0e", condition);
  return std::string("warning: the system is nearly singular (condition about ") + digits +
         "): the problem may have no solution or many";
}

}  // namespace qiro
