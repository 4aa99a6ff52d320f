// The conversion of a double to its 17 rounded digits: the fixed-width conversion gives what
// the whole exact expansion gives, for every kind of double.
#include "report/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qiro {
namespace {

void add_with_neighbours(std::vector<double>& values, double value, int steps) {
  values.push_back(value);
  double below = value;
  double above = value;
  for (int i = 0; i < steps; ++i) {
    below = std::nextafter(below, -INFINITY);
    above = std::nextafter(above, INFINITY);
    values.push_back(below);
    values.push_back(above);
  }
}

// Doubles whose exact expansion has 18 significant digits, the last a 5: digit 18 is a tie.
// m odd and m·5^j of 18 digits make m·2^-j such a value (an odd multiple of 5^j ends in 5).
std::vector<double> ties() {
  std::vector<double> values;
  std::uint64_t five = 5;
  for (int j = 2; j <= 25; ++j, five *= 5) {
    const std::uint64_t lowest = 100'000'000'000'000'000ULL / five + 1;
    const std::uint64_t beyond = std::min<std::uint64_t>(1'000'000'000'000'000'000ULL / five,
                                                         std::uint64_t{1} << 53);
    const std::uint64_t even_step = (beyond - lowest) / 97 / 2 * 2 + 2;
    for (std::uint64_t m = lowest | 1; m < beyond; m += even_step) {
      add_with_neighbours(values, std::ldexp(static_cast<double>(m), -j), 1);
    }
  }
  return values;
}

// Powers of ten and the doubles next to them, where the exponent of the digits changes, and
// the doubles just below 10^e that round up to it in 17 digits.
std::vector<double> powers_of_ten() {
  std::vector<double> values;
  for (int e = -324; e <= 308; ++e) {
    const std::string text = "1e" + std::to_string(e);
    add_with_neighbours(values, std::strtod(text.c_str(), nullptr), 3);
    const std::string below = "9.99999999999999995e" + std::to_string(e);
    add_with_neighbours(values, std::strtod(below.c_str(), nullptr), 2);
  }
  return values;
}

// Random bit patterns over every exponent, over the subnormals, and over the range of
// magnitudes where the fixed-width conversion serves, with fixed seeds.
std::vector<double> random_values() {
  std::vector<double> values;
  std::mt19937_64 bits(20231005);
  for (int i = 0; i < 100000; ++i) {
    const double value = std::bit_cast<double>(bits());
    if (std::isfinite(value)) values.push_back(value);
  }
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::bit_cast<double>(bits() & 0x800FFFFFFFFFFFFFULL));
  }
  std::uniform_int_distribution<int> exponent(-140, 150);
  for (int i = 0; i < 100000; ++i) {
    const double fraction = std::bit_cast<double>((bits() >> 12) | 0x3FF0000000000000ULL);
    values.push_back(std::ldexp(fraction, exponent(bits)));
  }
  return values;
}

std::vector<double> special_values() {
  std::vector<double> values;
  using limits = std::numeric_limits<double>;
  for (const double value : {limits::denorm_min(), limits::min(), limits::max(),
                             std::nextafter(limits::min(), 0.0), 0.1, 0.3, 1.0 / 3.0}) {
    add_with_neighbours(values, value, 2);
  }
  for (int k = -1074; k <= 1023; ++k) values.push_back(std::ldexp(1.0, k));
  for (int n = 1; n <= 1000; ++n) values.push_back(n);
  return values;
}

TEST(DecimalDigits, FixedWidthConversionIsTheExactOne) {
  std::vector<std::vector<double>> sets = {ties(), powers_of_ten(), random_values(),
                                           special_values()};
  for (const std::vector<double>& set : sets) {
    for (const double magnitude : set) {
      for (const double value : {magnitude, -magnitude}) {
        const DecimalDigits fast = decimal_digits(value);
        const DecimalDigits exact = exact_decimal_digits(value);
        ASSERT_EQ(fast.significand, exact.significand) << std::hexfloat << value;
        ASSERT_EQ(fast.exponent, exact.exponent) << std::hexfloat << value;
        ASSERT_EQ(fast.negative, exact.negative) << std::hexfloat << value;
      }
    }
  }
}

TEST(DecimalDigits, ExactExpansionRoundsHalfUpAtDigitEighteen) {
  struct Case {
    double value;
    std::uint64_t significand;
    int exponent;
  };
  const std::vector<Case> cases = {
      // 0.1000000000000000055511...: digit 18 is 5.
      {0.1, 10000000000000001, 0},
      // 2^-25 = 2.98023223876953125E-8 exactly: digit 18 is a tie.
      {std::ldexp(1.0, -25), 29802322387695313, -7},
      // 0.125 exactly.
      {0.125, 12500000000000000, 0},
      // 2^-1074 = 4.9406564584124654417...E-324.
      {std::numeric_limits<double>::denorm_min(), 49406564584124654, -323},
      // 1.7976931348623157081...E308.
      {std::numeric_limits<double>::max(), 17976931348623157, 309},
      {0.0, 0, 0},
  };
  for (const Case& c : cases) {
    for (const DecimalDigits& digits : {decimal_digits(c.value), exact_decimal_digits(c.value)}) {
      EXPECT_EQ(digits.significand, c.significand) << c.value;
      EXPECT_EQ(digits.exponent, c.exponent) << c.value;
    }
  }
  EXPECT_FALSE(decimal_digits(-0.0).negative);
  EXPECT_TRUE(decimal_digits(-0.125).negative);
}

TEST(DecimalDigits, KeepsSignificantDigits) {
  struct Case {
    double value;
    int n;
    const char* digits;
    int exponent;
  };
  const std::vector<Case> cases = {
      {0.125, 2, "13", 0},            // a tie rounds up
      {9.999996, 5, "10000", 2},      // the carry out of the first digit
      {0.0, 3, "000", 0},
      {0.1, 20, "10000000000000001000", 0},  // padded beyond digit 17
      {123.456, 3, "123", 3},
      {0.99996, 3, "100", 1},
  };
  for (const Case& c : cases) {
    std::string digits(static_cast<std::size_t>(c.n), '?');
    EXPECT_EQ(keep_significant(decimal_digits(c.value), c.n, digits.data()), c.exponent)
        << c.value;
    EXPECT_EQ(digits, c.digits) << c.value;
  }
}

}  // namespace
}  // namespace qiro
