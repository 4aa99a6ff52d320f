#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "kernels/integration_rules.hpp"
#include "kernels/kernels.hpp"
#include "support/reference_intmat.hpp"

namespace qiro {
namespace {

// AINT built by INTMAT into a table that held NaN in every element before, so an element that
// INTMAT leaves unwritten shows.
Matrix built_matrix(std::int32_t N, double H, std::int32_t MDL) {
  Matrix AINT({Bounds{0, N}, Bounds{0, N}});
  AINT.fill(std::numeric_limits<double>::quiet_NaN());
  INTMAT(N, H, MDL, AINT);
  return AINT;
}

TEST(IntmatTest, TrapezoidalRowsAreHalfStepsAtTheEndsAndFullStepsBetween) {
  struct Case {
    std::int32_t N;
    double H;
  };
  // N = 1 gives ((0, 0), (H/2, H/2)).
  const Case cases[] = {{1, 0.3}, {2, 0.1}, {5, 1.0 / 3.0}, {10, 0.1}, {300, 0.01}};
  for (const Case& c : cases) {
    const Matrix AINT = built_matrix(c.N, c.H, 1);
    for (std::int32_t l = 0; l <= c.N; ++l) {
      for (std::int32_t p = 0; p <= c.N; ++p) {
        double expected = 0.0;
        if (l > 0 && p <= l) expected = (p == 0 || p == l) ? c.H / 2 : c.H;
        EXPECT_EQ(AINT(l, p), expected) << "N=" << c.N << " l=" << l << " p=" << p;
      }
    }
  }
}

TEST(IntmatTest, CubicRowsAreTheIntegerWeightsTimesTheRoundedScale) {
  struct Case {
    std::int32_t N;
    std::vector<std::vector<int>> rows;  // c(l,p) from column 0 on; entries not listed are 0
  };
  const Case cases[] = {
      {3, {{}, {9, 19, -5, 1}, {8, 32, 8, 0}, {9, 27, 27, 9}}},
      {4, {{}, {9, 19, -5, 1}, {8, 32, 8}, {8, 31, 21, 13, -1}, {8, 32, 16, 32, 8}}},
      {5,
       {{}, {9, 19, -5, 1}, {8, 32, 8}, {8, 31, 21, 13, -1}, {8, 31, 20, 26, 12, -1},
        {8, 31, 21, 21, 31, 8}}},
      {6,
       {{}, {9, 19, -5, 1}, {8, 32, 8}, {8, 31, 21, 13, -1}, {8, 31, 20, 26, 12, -1},
        {8, 31, 20, 25, 25, 12, -1}, {8, 31, 20, 26, 20, 31, 8}}},
      {7,
       {{}, {9, 19, -5, 1}, {8, 32, 8}, {8, 31, 21, 13, -1}, {8, 31, 20, 26, 12, -1},
        {8, 31, 20, 25, 25, 12, -1}, {8, 31, 20, 25, 24, 25, 12, -1},
        {8, 31, 20, 25, 25, 20, 31, 8}}},
  };
  // With H = 0.1 the weight times the rounded H/24 differs from the weight times H, divided by
  // 24, for several of the weights, so the order of the two roundings shows.
  const double H = 0.1;
  const double s = H / 24;
  ASSERT_NE(23 * s, 23 * H / 24);
  for (const Case& c : cases) {
    const Matrix AINT = built_matrix(c.N, H, 2);
    for (std::int32_t l = 0; l <= c.N; ++l) {
      for (std::int32_t p = 0; p <= c.N; ++p) {
        const auto& row = c.rows[l];
        const double weight = p < static_cast<std::int32_t>(row.size()) ? row[p] : 0;
        EXPECT_EQ(AINT(l, p), weight * s) << "N=" << c.N << " l=" << l << " p=" << p;
      }
    }
  }
}

// The integer weights of the cubic rule for a large N, from the rule's table of rows.
std::vector<double> cubic_row(std::int32_t N, std::int32_t l) {
  std::vector<double> row(N + 1, 0.0);
  const auto place = [&row](std::int32_t first, std::vector<double> weights) {
    for (std::size_t i = 0; i < weights.size(); ++i) row[first + i] = weights[i];
  };
  if (l == 1) place(0, {9, 19, -5, 1});
  if (l == 2) place(0, {8, 32, 8});
  if (l == 3) place(0, {8, 31, 21, 13, -1});
  if (l == 4) place(0, {8, 31, 20, 26, 12, -1});
  if (l >= 5) {
    place(0, {8, 31, 20, 25});
    const std::int32_t last_24 = l < N ? l - 2 : N - 4;
    for (std::int32_t p = 4; p <= last_24; ++p) row[p] = 24;
    if (l < N) place(l - 1, {25, 12, -1});
    if (l == N) place(N - 3, {25, 20, 31, 8});
  }
  return row;
}

TEST(IntmatTest, CubicRowsOfALargeMatrix) {
  const std::int32_t N = 300;
  const Matrix AINT = built_matrix(N, 24.0, 2);  // H/24 = 1: the elements are the weights
  for (std::int32_t l = 0; l <= N; ++l) {
    const std::vector<double> expected = cubic_row(N, l);
    for (std::int32_t p = 0; p <= N; ++p) {
      ASSERT_EQ(AINT(l, p), expected[p]) << "l=" << l << " p=" << p;
    }
  }
}

TEST(IntmatTest, RowsIntegrateTheMonomialsOfTheRuleExactly) {
  struct Case {
    std::int32_t MDL;
    std::int32_t N;
    int max_degree;
  };
  const Case cases[] = {{2, 3, 3}, {2, 4, 3}, {2, 5, 3}, {2, 6, 3}, {2, 7, 3}, {2, 10, 3},
                        {1, 1, 1}, {1, 2, 1}, {1, 5, 1}, {1, 10, 1}};
  const double A = 0.5;
  const double B = 2.0;
  for (const Case& c : cases) {
    const double H = (B - A) / c.N;
    const Matrix AINT = built_matrix(c.N, H, c.MDL);
    for (int degree = 0; degree <= c.max_degree; ++degree) {
      for (std::int32_t l = 0; l <= c.N; ++l) {
        double sum = 0.0;
        double magnitude = 0.0;
        for (std::int32_t p = 0; p <= c.N; ++p) {
          const double term = AINT(l, p) * std::pow(A + p * H, degree);
          sum += term;
          magnitude += std::fabs(term);
        }
        const double x = A + l * H;
        const double exact = (std::pow(x, degree + 1) - std::pow(A, degree + 1)) / (degree + 1);
        EXPECT_NEAR(sum, exact, 8 * std::numeric_limits<double>::epsilon() * magnitude)
            << "MDL=" << c.MDL << " N=" << c.N << " degree=" << degree << " l=" << l;
      }
    }
  }
}

TEST(IntmatTest, NoRuleGivesAnAllZeroMatrix) {
  struct Case {
    std::int32_t MDL;
    std::int32_t N;
  };
  // MDL below 1 or above 2 has no rule; the cubic rule does not fit N < 3. The zeros are +0.0
  // whatever the sign of H: nothing is scaled.
  const Case cases[] = {{0, 4},
                        {-1, 4},
                        {std::numeric_limits<std::int32_t>::min(), 4},
                        {3, 4},
                        {7, 10},
                        {std::numeric_limits<std::int32_t>::max(), 4},
                        {2, 0},
                        {2, 1},
                        {2, 2}};
  for (const Case& c : cases) {
    for (const double H : {0.25, -0.25}) {
      const Matrix AINT = built_matrix(c.N, H, c.MDL);
      for (std::int32_t p = 0; p <= c.N; ++p) {
        for (std::int32_t l = 0; l <= c.N; ++l) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(AINT(l, p)), 0u)
              << "MDL=" << c.MDL << " N=" << c.N << " H=" << H << " l=" << l << " p=" << p;
        }
      }
    }
  }
}

bool same_bits(const Matrix& a, const Matrix& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The matrix of the rules placed by assignments and corrections, scaled afterwards, for every
// size the cubic rule fits up to N = 300 (and the trapezoidal rule from N = 1); spacings of
// both signs, so that the signs of the zeros show too.
TEST(IntmatTest, SumsOfLocalRulesAreBitForBitThePlacedRules) {
  for (const std::int32_t MDL : {1, 2}) {
    for (std::int32_t N = MDL == 1 ? 1 : 3; N <= 300; ++N) {
      for (const double H : {1.0 / N, 0.1, -0.37}) {
        Matrix expected({Bounds{0, N}, Bounds{0, N}});
        reference::INTMAT(N, H, MDL, expected);
        ASSERT_TRUE(same_bits(built_matrix(N, H, MDL), expected))
            << "MDL=" << MDL << " N=" << N << " H=" << H;
      }
    }
  }
}

// Row l is the sum of the local rules of subintervals 1..l times the scale: the cumulative sums
// of the local weights give the rows exactly, for every size up to N = 300.
TEST(IntmatTest, RowsAreTheCumulativeSumsOfTheLocalRules) {
  const double H = 0.1;
  for (const std::int32_t MDL : {1, 2}) {
    for (std::int32_t N = 1; N <= 300; ++N) {
      if (!rule_fits(MDL, N)) continue;
      const Matrix AINT = built_matrix(N, H, MDL);
      std::vector<double> c(static_cast<std::size_t>(N) + 1, 0.0);
      for (std::int32_t l = 0; l <= N; ++l) {
        if (l >= 1) {
          const LocalRule rule = local_rule(MDL, N, l);
          for (std::int32_t q = 0; q < rule.count; ++q) {
            ASSERT_TRUE(rule_reaches(l, rule.first_node + q));
            c[rule.first_node + q] += rule.weight[q];
          }
        }
        std::int32_t first_different = -1;
        for (std::int32_t p = N; p >= 0; --p) {
          if (AINT(l, p) != c[p] * rule_scale(MDL, H)) first_different = p;
        }
        EXPECT_EQ(first_different, -1) << "MDL=" << MDL << " N=" << N << " l=" << l;
      }
    }
  }
}

}  // namespace
}  // namespace qiro
