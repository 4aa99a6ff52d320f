// Column operations: an AVX2 path and a portable path that performs the same operations in
// the same order (simd.hpp).
#include "kernels/linsol/columns.hpp"

#include <cmath>

#include "kernels/simd.hpp"

namespace qiro::columns {
namespace {

// Takes X(i) for i = BEGIN..N-1 into BEST where its magnitude is strictly larger.
Largest search_from(Index begin, Index n, const double* x, Largest best) {
  for (Index i = begin; i < n; ++i) {
    // The strict comparison keeps the earliest of equal magnitudes, and it is false for NaN and,
    // from a default BEST, for zeros, so neither is taken.
    if (std::fabs(x[i]) > best.magnitude) best = {x[i], std::fabs(x[i]), i};
  }
  return best;
}

#if QIRO_X86
// Four lanes, lane l seeing positions l, l+4, l+8, ...: the largest magnitude of each lane
// with its first position, then the lanes merged (largest magnitude, lowest position).
struct LaneSearch {
  __m256d magnitude;
  // Positions are held as doubles so that the mask of a magnitude comparison can blend them too;
  // -1 marks a lane that has taken nothing.
  __m256d position;
  __m256d next;
};

[[gnu::target("avx2")]] inline LaneSearch start_lanes() {
  // _mm256_set_pd lists the highest lane first, so lane 0 starts at position 0 and lane 3 at
  // position 3.
  return {_mm256_setzero_pd(), _mm256_set1_pd(-1.0), _mm256_set_pd(3.0, 2.0, 1.0, 0.0)};
}

[[gnu::target("avx2")]] inline void take_lanes(LaneSearch& lanes, __m256d v) {
  // Clearing the sign bit gives the absolute value.
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
  const __m256d larger = _mm256_cmp_pd(magnitude, lanes.magnitude, _CMP_GT_OQ);
  lanes.magnitude = _mm256_blendv_pd(lanes.magnitude, magnitude, larger);
  lanes.position = _mm256_blendv_pd(lanes.position, lanes.next, larger);
  // The positions advance whether or not a lane took its entry, so they stay in step with the
  // caller's blocks of four.
  lanes.next = _mm256_add_pd(lanes.next, _mm256_set1_pd(4.0));
}

[[gnu::target("avx2")]] Largest merge_lanes(const LaneSearch& lanes, const double* x) {
  double magnitude[4];
  double position[4];
  _mm256_storeu_pd(magnitude, lanes.magnitude);
  _mm256_storeu_pd(position, lanes.position);
  Largest best;
  for (int l = 0; l < 4; ++l) {
    const auto at = static_cast<Index>(position[l]);
    // Lane order is not position order: with equal magnitudes at 5 (lane 1) and 2 (lane 2), lane 1
    // is met first and the tie test then moves to 2. An empty lane, magnitude 0 at -1, passes
    // neither test, so x[-1] is not read.
    if (magnitude[l] > best.magnitude ||
        (magnitude[l] == best.magnitude && at >= 0 && at < best.position)) {
      // The lanes keep magnitudes only, so the signed value is read back from X.
      best = {x[at], magnitude[l], at};
    }
  }
  return best;
}

[[gnu::target("avx2")]] Largest find_largest_avx2(Index n, const double* x) {
  LaneSearch lanes = start_lanes();
  Index i = 0;
  for (; i + 4 <= n; i += 4) take_lanes(lanes, _mm256_loadu_pd(x + i));
  // For n = 10 the lanes cover 0..7 and the scalar search 8..9; these positions are later, so they
  // win only when strictly larger.
  return search_from(i, n, x, merge_lanes(lanes, x));
}

[[gnu::target("avx2")]] Largest subtract_multiple_avx2(Index n, double* x, const double* m,
                                                               double u, bool search) {
  const __m256d pivot_row_entry = _mm256_set1_pd(u);
  Index i = 0;
  if (!search) {
    for (; i + 4 <= n; i += 4) {
      const __m256d product = _mm256_mul_pd(_mm256_loadu_pd(m + i), pivot_row_entry);
      _mm256_storeu_pd(x + i, _mm256_sub_pd(_mm256_loadu_pd(x + i), product));
    }
    for (; i < n; ++i) x[i] = x[i] - m[i] * u;
    return {};
  }
  LaneSearch lanes = start_lanes();
  for (; i + 4 <= n; i += 4) {
    const __m256d product = _mm256_mul_pd(_mm256_loadu_pd(m + i), pivot_row_entry);
    const __m256d v = _mm256_sub_pd(_mm256_loadu_pd(x + i), product);
    _mm256_storeu_pd(x + i, v);
    take_lanes(lanes, v);
  }
  // The update loop moves i to n, so the start of the tail is kept for the search.
  const Index tail = i;
  for (; i < n; ++i) x[i] = x[i] - m[i] * u;
  // X already holds the new values here, which merge_lanes needs for the value it returns.
  return search_from(tail, n, x, merge_lanes(lanes, x));
}
#endif

}  // namespace

Largest find_largest(Index n, const double* x) {
#if QIRO_X86
  if (simd::use_avx2()) return find_largest_avx2(n, x);
#endif
  return search_from(0, n, x, Largest{});
}

Largest subtract_multiple(Index n, double* x, const double* m, double u, bool search) {
#if QIRO_X86
  if (simd::use_avx2()) return subtract_multiple_avx2(n, x, m, u, search);
#endif
  for (Index i = 0; i < n; ++i) x[i] = x[i] - m[i] * u;
  // Without SEARCH the result is the empty one, position -1, as on the AVX2 path.
  return search ? search_from(0, n, x, Largest{}) : Largest{};
}

}  // namespace qiro::columns
