// INTMAT: every column of AINT is the running sum, down the rows, of the weights that the local
// rules give its node (integration_rules.hpp), each sum multiplied by the scale as it is
// stored. The sums are exact, so each element is c(l,p)*s with one rounding.
#include "kernels/integration_rules.hpp"
#include "kernels/kernels.hpp"

namespace qiro {

namespace {

// Node count from which the columns are shared out among threads.
constexpr std::int32_t kParallelNodes = 256;

// Column p: c(0,p) = 0 and c(l,p) = c(l-1,p) + the weight that the rule of subinterval l gives
// node p; AINT(l,p) = c(l,p)*s.
void sum_column(std::int32_t N, std::int32_t MDL, std::int32_t p, double s, double* column) {
  double c = 0.0;
  column[0] = c * s;
  for (std::int32_t l = 1; l <= N; ++l) {
    if (rule_reaches(l, p)) c = c + local_rule(MDL, N, l).weight_of_node(p);
    column[l] = c * s;
  }
}

}  // namespace

void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT) {
  const bool fits = rule_fits(MDL, N);
  const double s = fits ? rule_scale(MDL, H) : 0.0;
#pragma omp parallel for schedule(static) if (N >= kParallelNodes)
  for (std::int32_t p = 0; p <= N; ++p) {
    double* column = AINT.address(0, p);
    if (fits) {
      sum_column(N, MDL, p, s, column);
    } else {
      for (std::int32_t l = 0; l <= N; ++l) column[l] = 0.0;
    }
  }
}

}  // namespace qiro
