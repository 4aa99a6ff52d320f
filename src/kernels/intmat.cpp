// INTMAT: every column of AINT is the running sum, down the rows, of the weights that the local
// rules give its node (integration_rules.hpp), each sum multiplied by the scale as it is
// stored. The sums are exact, so each element is c(l,p)*s with one rounding. The pattern of
// AINT's zero entries is read from each column as soon as it is written, or in a pass of its
// own (scan_AINT).
#include <cmath>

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

// What scan_AINT finds in one column of N+1 entries.
struct ColumnScan {
  ColumnSpan span;
  bool finite;
  bool negative_zero;
};

ColumnScan scan_column(std::int32_t N, const double* column) {
  ColumnScan scan{{N + 1, -1}, true, false};
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = column[l];
    const bool zero = x == 0.0;
    scan.span.first = !zero && scan.span.first > N ? l : scan.span.first;
    scan.span.last = !zero ? l : scan.span.last;
    scan.finite = scan.finite & std::isfinite(x);
    scan.negative_zero = scan.negative_zero | (zero & std::signbit(x));
  }
  return scan;
}

// INTMAT, and with PATTERN (sized for N+1 columns) the scan of every column once written.
void build_integration_matrix(std::int32_t N, double H, std::int32_t MDL, Matrix& AINT,
                              AintPattern* pattern) {
  const bool fits = rule_fits(MDL, N);
  const double s = fits ? rule_scale(MDL, H) : 0.0;
  bool finite = true;
  bool negative_zero = false;
#pragma omp parallel for schedule(static) reduction(&& : finite) reduction(|| : negative_zero) \
    if (N >= kParallelNodes)
  for (std::int32_t p = 0; p <= N; ++p) {
    double* column = AINT.address(0, p);
    if (fits) {
      sum_column(N, MDL, p, s, column);
    } else {
      for (std::int32_t l = 0; l <= N; ++l) column[l] = 0.0;
    }
    if (pattern == nullptr) continue;
    const ColumnScan scan = scan_column(N, column);
    pattern->columns[p] = scan.span;
    finite = finite && scan.finite;
    negative_zero = negative_zero || scan.negative_zero;
  }
  if (pattern == nullptr) return;
  pattern->finite = finite;
  pattern->negative_zero = negative_zero;
}

AintPattern empty_pattern(std::int32_t N) {
  AintPattern pattern;
  pattern.columns.assign(static_cast<std::size_t>(N) + 1, ColumnSpan{N + 1, -1});
  return pattern;
}

}  // namespace

void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT) {
  build_integration_matrix(N, H, MDL, AINT, nullptr);
}

void INTMAT(const std::int32_t& N, const double& H, const std::int32_t& MDL, Matrix& AINT,
            AintPattern& PATTERN) {
  PATTERN = empty_pattern(N);
  build_integration_matrix(N, H, MDL, AINT, &PATTERN);
}

AintPattern scan_AINT(const std::int32_t& N, const Matrix& AINT) {
  AintPattern pattern = empty_pattern(N);
  bool finite = true;
  bool negative_zero = false;
#pragma omp parallel for schedule(static) reduction(&& : finite) reduction(|| : negative_zero) \
    if (N >= kParallelNodes)
  for (std::int32_t p = 0; p <= N; ++p) {
    const ColumnScan scan = scan_column(N, AINT.address(0, p));
    pattern.columns[p] = scan.span;
    finite = finite && scan.finite;
    negative_zero = negative_zero || scan.negative_zero;
  }
  pattern.finite = finite;
  pattern.negative_zero = negative_zero;
  return pattern;
}

}  // namespace qiro
