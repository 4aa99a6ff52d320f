// The local rules of order P: exact for polynomials of degree P-1 on equal subintervals (in
// integers) and on unequal ones (in double precision), the classical weights where they are
// known, and the trapezoidal and cubic rules of the integration matrix as orders 2 and 4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernels/integration_rules.hpp"
#include "kernels/local_weights.hpp"

namespace qiro {
namespace {

std::vector<std::int32_t> accepted_orders() {
  std::vector<std::int32_t> orders;
  for (std::int32_t P = 0; P <= kLargestRuleOrder + 2; ++P) {
    if (rule_order_accepted(P)) orders.push_back(P);
  }
  return orders;
}

std::int64_t integer_power(std::int64_t base, std::int32_t exponent) {
  std::int64_t power = 1;
  for (std::int32_t e = 0; e < exponent; ++e) power *= base;
  return power;
}

TEST(LocalWeights, AcceptedOrdersAreTheEvenOnesFromTwoToTen) {
  EXPECT_EQ(accepted_orders(), (std::vector<std::int32_t>{2, 4, 6, 8, 10}));
}

// The centred nodes k-P/2 .. k-1+P/2, shifted inside 0..N.
TEST(LocalWeights, StencilsAreCentredAndShiftedInsideNearTheEnds) {
  struct Case {
    std::int32_t P, N, k, first;
  };
  const Case cases[] = {{2, 5, 1, 0},  {2, 5, 5, 4},  {4, 3, 1, 0},  {4, 3, 2, 0},
                        {4, 3, 3, 0},  {4, 8, 1, 0},  {4, 8, 2, 0},  {4, 8, 5, 3},
                        {4, 8, 8, 5},  {6, 10, 1, 0}, {6, 10, 3, 0}, {6, 10, 4, 1},
                        {6, 10, 8, 5}, {6, 10, 9, 5}, {8, 7, 4, 0},  {8, 20, 11, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(stencil_first_node(c.P, c.N, c.k), c.first)
        << "P=" << c.P << " N=" << c.N << " k=" << c.k;
  }
}

// The weights of the rules over the first subinterval are those of the Adams-Moulton formulas
// of P-1 steps, node 0 taking the coefficient of the new value (the published coefficient
// tables, in 24ths, 1440ths and 120960ths); the centred rules of orders 4 and 6 are the
// classical ones over the middle of four and six nodes.
TEST(LocalWeights, ClassicalRulesWeightForWeight) {
  struct Case {
    std::int32_t P, N, k;
    std::int64_t denominator;
    std::vector<std::int64_t> numerators;
  };
  const Case cases[] = {
      {2, 6, 3, 2, {1, 1}},
      {4, 8, 1, 24, {9, 19, -5, 1}},
      {4, 8, 5, 24, {-1, 13, 13, -1}},
      {4, 8, 8, 24, {1, -5, 19, 9}},
      {6, 12, 1, 1440, {475, 1427, -798, 482, -173, 27}},
      {6, 12, 6, 1440, {11, -93, 802, 802, -93, 11}},
      {6, 12, 12, 1440, {27, -173, 482, -798, 1427, 475}},
      {8, 16, 1, 120960, {36799, 139849, -121797, 123133, -88547, 41499, -11351, 1375}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("P=" + std::to_string(c.P) + " k=" + std::to_string(c.k));
    const EqualSpacingRules rules(c.P);
    const std::int64_t* numerator = rules.numerators(c.N, c.k);
    for (std::int32_t q = 0; q < c.P; ++q) {
      // numerator / D == expected / denominator, compared crosswise in integers.
      EXPECT_EQ(numerator[q] * c.denominator, c.numerators[q] * rules.denominator()) << q;
    }
  }
}

// Every rule of every order integrates u^e, e = 0..P-1, exactly over its subinterval, whose
// left end is u = 0: sum over q of numerator(q) * u(q)^e = D / (e + 1), in integers.
TEST(LocalWeights, EqualSpacingRulesAreExactForDegreeBelowTheOrder) {
  for (const std::int32_t P : accepted_orders()) {
    const EqualSpacingRules rules(P);
    for (const std::int32_t N : {P - 1, P, 2 * P + 1}) {
      for (std::int32_t k = 1; k <= N; ++k) {
        const std::int32_t first = rules.first_node(N, k);
        ASSERT_GE(first, 0);
        ASSERT_LE(first + P - 1, N);
        ASSERT_LE(first, k - 1);
        ASSERT_GE(first + P - 1, k);
        const std::int64_t* numerator = rules.numerators(N, k);
        for (std::int32_t e = 0; e < P; ++e) {
          std::int64_t sum = 0;
          for (std::int32_t q = 0; q < P; ++q) {
            sum += numerator[q] * integer_power(first + q - (k - 1), e);
          }
          EXPECT_EQ(sum * (e + 1), rules.denominator())
              << "P=" << P << " N=" << N << " k=" << k << " degree " << e;
        }
      }
    }
  }
}

// The denominators of orders 2 and 4 are the scales of INTMAT (H/2 is H rounded as 0.5*H is,
// H/24 the cubic rule's), and their weights are those of integration_rules.hpp on every
// subinterval: the sparse system's rows of MDL 1 and 2 are bit for bit what they were.
TEST(LocalWeights, TrapezoidalAndCubicRulesAreOrdersTwoAndFour) {
  for (const std::int32_t MDL : {1, 2}) {
    const EqualSpacingRules rules(rule_order_of(MDL));
    EXPECT_EQ(rules.denominator(), MDL == 1 ? 2 : 24);
    const double units = MDL == 1 ? 1.0 : 24.0;  // weights of local_rule in units of H/units
    for (std::int32_t N = MDL == 1 ? 1 : 3; N <= 12; ++N) {
      for (std::int32_t k = 1; k <= N; ++k) {
        const LocalRule rule = local_rule(MDL, N, k);
        ASSERT_EQ(rule.count, rules.order());
        EXPECT_EQ(rule.first_node, rules.first_node(N, k)) << "MDL=" << MDL << " N=" << N;
        for (std::int32_t q = 0; q < rule.count; ++q) {
          EXPECT_EQ(rule.weight[q] * static_cast<double>(rules.denominator()),
                    static_cast<double>(rules.numerators(N, k)[q]) * units)
              << "MDL=" << MDL << " N=" << N << " k=" << k << " q=" << q;
        }
      }
    }
  }
}

// Meshes of unequal subintervals: graded, jittered, and far from 0 with a tiny width; each
// rule integrates (x - c)^e, e = 0..P-1, c the middle of its subinterval, to rounding: the
// exact integral is ((b - c)^(e+1) - (a - c)^(e+1)) / (e+1) over [a, b], in long double.
TEST(LocalWeights, MeshRulesAreExactForDegreeBelowTheOrderOnUnequalSubintervals) {
  struct Mesh {
    std::string name;
    std::vector<double> x;
  };
  std::vector<Mesh> meshes = {{"graded", {}}, {"jittered", {}}, {"far and narrow", {}}};
  const std::int32_t N = 24;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double t = static_cast<double>(l) / N;
    meshes[0].x.push_back(t * t * (3 - 2 * t));  // widths from 1/N^2 to 1.5/N
    meshes[1].x.push_back(l + 0.35 * std::sin(7.0 * l));
    meshes[2].x.push_back(1000.0 + 1e-3 * (l + 0.3 * std::cos(3.0 * l)));
  }
  for (const Mesh& mesh : meshes) {
    for (const std::int32_t P : accepted_orders()) {
      std::vector<double> W(static_cast<std::size_t>(P));
      for (std::int32_t k = 1; k <= N; ++k) {
        mesh_rule_weights(P, N, mesh.x.data(), k, W.data());
        const std::int32_t first = stencil_first_node(P, N, k);
        const long double a = mesh.x[k - 1], b = mesh.x[k], c = (a + b) / 2;
        for (std::int32_t e = 0; e < P; ++e) {
          long double sum = 0, size = 0;
          for (std::int32_t q = 0; q < P; ++q) {
            const long double term = W[q] * std::pow(mesh.x[first + q] - c, e);
            sum += term;
            size += std::fabs(term);
          }
          const long double exact = (std::pow(b - c, e + 1) - std::pow(a - c, e + 1)) / (e + 1);
          EXPECT_LE(std::fabs(sum - exact), 1e-12L * size)
              << mesh.name << " P=" << P << " k=" << k << " degree " << e;
        }
      }
    }
  }
}

// On equal subintervals the mesh rules are the exact ones, to rounding.
TEST(LocalWeights, MeshRulesOnEqualSubintervalsAreTheExactRules) {
  const std::int32_t N = 20;
  const double H = 0.05;
  std::vector<double> x;
  for (std::int32_t l = 0; l <= N; ++l) x.push_back(2.0 + l * H);
  for (const std::int32_t P : accepted_orders()) {
    const EqualSpacingRules rules(P);
    std::vector<double> W(static_cast<std::size_t>(P));
    for (std::int32_t k = 1; k <= N; ++k) {
      mesh_rule_weights(P, N, x.data(), k, W.data());
      for (std::int32_t q = 0; q < P; ++q) {
        const double exact = static_cast<double>(rules.numerators(N, k)[q]) /
                             static_cast<double>(rules.denominator()) * H;
        EXPECT_NEAR(W[q], exact, 1e-12 * H) << "P=" << P << " k=" << k << " q=" << q;
      }
    }
  }
}

TEST(LocalWeights, RationalArithmeticIsExactOrThrows) {
  EXPECT_EQ(Rational(6, -4), Rational(-3, 2));
  EXPECT_EQ(Rational(1, 3) + Rational(1, 6), Rational(1, 2));
  EXPECT_EQ(Rational(1, 3) - Rational(1, 2), Rational(-1, 6));
  EXPECT_EQ(Rational(4, 9) * Rational(3, 8), Rational(1, 6));
  EXPECT_EQ(Rational(4, 9) / Rational(-2, 3), Rational(-2, 3));
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(Rational(largest) * Rational(2), std::overflow_error);
  EXPECT_THROW(Rational(1, largest) + Rational(1, largest - 1), std::overflow_error);
  EXPECT_THROW(EqualSpacingRules(3), std::invalid_argument);
  EXPECT_THROW(EqualSpacingRules(kLargestRuleOrder + 2), std::invalid_argument);
}

}  // namespace
}  // namespace qiro
