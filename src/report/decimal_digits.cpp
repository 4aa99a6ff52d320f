#include "report/decimal_digits.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiro {
namespace {

constexpr int kConvertedDigits = 17;

// 10^0 .. 10^17.
constexpr std::array<std::uint64_t, kConvertedDigits + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kConvertedDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// A non-negative integer in base 10^9, least significant limb first.
class DecimalInteger {
 public:
  explicit DecimalInteger(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }

  // Multiplies by a factor below 2^32.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  // Multiplies by base^count, in steps of base^step (base^step below 2^32).
  void multiply_power(std::uint32_t base, int step, int count) {
    std::uint32_t full_step = 1;
    for (int i = 0; i < step; ++i) full_step *= base;
    for (; count >= step; count -= step) multiply(full_step);
    std::uint32_t rest = 1;
    for (int i = 0; i < count; ++i) rest *= base;
    multiply(rest);
  }

  // The decimal digits, without leading zeros.
  std::string digits() const {
    std::string text = std::to_string(limbs_.back());
    for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
      const std::string part = std::to_string(*limb);
      text.append(9 - part.size(), '0');
      text += part;
    }
    return text;
  }

 private:
  static constexpr std::uint64_t kBase = 1'000'000'000;
  std::vector<std::uint32_t> limbs_;
};

// The binary parts of a positive finite value: SIGNIFICAND × 2^EXPONENT.
struct BinaryParts {
  std::uint64_t significand;
  int exponent;
};

BinaryParts binary_parts(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased_exponent == 0) return {fraction, -1074};
  return {fraction | (std::uint64_t{1} << 52), biased_exponent - 1075};
}

// Writes the positive finite MAGNITUDE exactly as 0.D × 10^e: D is the full digit string of
// the value's binary significand times the power of two, carried out in decimal.
void exact_expansion(double magnitude, std::string& digits, int& exponent) {
  const BinaryParts parts = binary_parts(magnitude);
  DecimalInteger scaled(parts.significand);
  int decimal_shift = 0;
  if (parts.exponent >= 0) {
    scaled.multiply_power(2, 31, parts.exponent);
  } else {
    // significand / 2^k = significand · 5^k / 10^k
    scaled.multiply_power(5, 13, -parts.exponent);
    decimal_shift = parts.exponent;
  }
  digits = scaled.digits();
  exponent = static_cast<int>(digits.size()) + decimal_shift;
}

// Rounds the digit string DIGITS half up to its first N digits; returns true when the carry
// runs out of the first digit (DIGITS then reads "1" followed by zeros).
bool round_half_up(std::string& digits, int n) {
  const bool round_up = digits[n] >= '5';
  digits.resize(n);
  if (!round_up) return false;
  for (int i = n - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits[0] = '1';
  return true;
}

// ---- The conversion in fixed-width integers. ----
//
// With v = m · 2^q and s = 17 - e, the 17 digits are D = floor(v · 10^s + 1/2), which is
// floor((F + 1) / 2) for the integer F = floor(2 · v · 10^s) = floor(m · 5^s · 2^(q+1+s)).
// F is formed exactly: for s ≥ 0 as the product m · 5^s (below 2^181) shifted, for s < 0 as
// the quotient of m · 2^(q+1+s) (below 2^128) by 5^-s (below 2^64). D rounds up exactly when
// the fraction of v · 10^s is at least 1/2, that is when digit 18 of the expansion is 5 or more.

using Wide = unsigned __int128;

// The largest s for which 5^s is below 2^128, and the largest -s for which 5^-s is below 2^64.
constexpr int kLargestFivePower = 55;
constexpr int kLargestFiveDivisor = 27;

// 5^0 .. 5^55.
constexpr std::array<Wide, kLargestFivePower + 1> kPowersOfFive = [] {
  std::array<Wide, kLargestFivePower + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

// floor(k · log10 2) for |k| ≤ 1650; an error of one only costs the exact conversion.
int floor_log10_of_power_of_two(int k) { return (k * 78913) >> 18; }

// floor(P / 2^k) for the 192-bit P held in LIMBS (least significant first), when it is below
// 2^64.
std::optional<std::uint64_t> shifted_right(const std::array<std::uint64_t, 3>& limbs, int k) {
  const int word = k / 64;
  const int bit = k % 64;
  if (word >= 3) return std::nullopt;
  const std::uint64_t above = word + 1 < 3 ? limbs[word + 1] : 0;
  if (word + 2 < 3 && limbs[word + 2] != 0) return std::nullopt;
  const Wide window = (Wide{above} << 64 | limbs[word]) >> bit;
  if ((window >> 64) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(window);
}

// floor(m · 5^s · 2^p) for s ≥ 0, when it is below 2^64.
std::optional<std::uint64_t> scaled_up(std::uint64_t m, int s, int p) {
  if (s > kLargestFivePower) return std::nullopt;
  const Wide five = kPowersOfFive[s];
  const Wide low = Wide{m} * static_cast<std::uint64_t>(five);
  const Wide high = Wide{m} * static_cast<std::uint64_t>(five >> 64);
  const Wide middle = (low >> 64) + static_cast<std::uint64_t>(high);
  const std::array<std::uint64_t, 3> product = {
      static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(middle),
      static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64)};
  if (p <= 0) return shifted_right(product, -p);
  if (product[2] != 0 || product[1] != 0 || p >= 64 || (product[0] >> (64 - p)) != 0) {
    return std::nullopt;
  }
  return product[0] << p;
}

// floor(m · 2^p / 5^t) for t > 0, when m · 2^p is below 2^128 and the quotient below 2^64.
std::optional<std::uint64_t> scaled_down(std::uint64_t m, int t, int p) {
  if (t > kLargestFiveDivisor || p < 0 || p > 127 - static_cast<int>(std::bit_width(m))) {
    return std::nullopt;
  }
  const Wide quotient = (Wide{m} << p) / static_cast<std::uint64_t>(kPowersOfFive[t]);
  if ((quotient >> 64) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(quotient);
}

// The 17 digits of the positive finite MAGNITUDE in fixed-width integers; none where these
// do not hold the numbers of the conversion.
std::optional<DecimalDigits> fixed_width_digits(double magnitude) {
  BinaryParts parts = binary_parts(magnitude);
  // A subnormal significand is shifted up to 53 bits.
  const int shift = std::countl_zero(parts.significand) - 11;
  parts.significand <<= shift;
  parts.exponent -= shift;
  // v lies in [2^(q+52), 2^(q+53)), so 10^(e-1) ≤ v < 10^e for this e or the next.
  int exponent = floor_log10_of_power_of_two(parts.exponent + 52) + 1;
  const int s = kConvertedDigits - exponent;
  const int p = parts.exponent + 1 + s;
  std::optional<std::uint64_t> twice = s >= 0 ? scaled_up(parts.significand, s, p)
                                              : scaled_down(parts.significand, -s, p);
  if (!twice) return std::nullopt;
  constexpr std::uint64_t kLowest = 2 * kPowersOfTen[kConvertedDigits - 1];
  constexpr std::uint64_t kBeyond = 2 * kPowersOfTen[kConvertedDigits];
  // floor(floor(y) / 10) = floor(y / 10): F of the next exponent.
  if (*twice >= kBeyond) {
    *twice /= 10;
    ++exponent;
  }
  if (*twice < kLowest || *twice >= kBeyond) return std::nullopt;
  DecimalDigits result;
  result.significand = (*twice + 1) / 2;
  result.exponent = exponent;
  if (result.significand == kPowersOfTen[kConvertedDigits]) {
    result.significand = kPowersOfTen[kConvertedDigits - 1];
    ++result.exponent;
  }
  return result;
}

DecimalDigits exact_magnitude_digits(double magnitude) {
  DecimalDigits result;
  std::string digits;
  exact_expansion(magnitude, digits, result.exponent);
  digits.resize(std::max<std::size_t>(digits.size(), kConvertedDigits + 1), '0');
  if (round_half_up(digits, kConvertedDigits)) ++result.exponent;
  for (const char digit : digits) result.significand = result.significand * 10 + (digit - '0');
  return result;
}

// Writes the COUNT decimal digits of VALUE (below 10^COUNT), leading zeros included.
void write_digits(std::uint64_t value, int count, char* digits) {
  for (int i = count - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

DecimalDigits decimal_digits(double value) {
  if (value == 0) return {};
  const double magnitude = value < 0 ? -value : value;
  const std::optional<DecimalDigits> fixed_width = fixed_width_digits(magnitude);
  DecimalDigits result = fixed_width ? *fixed_width : exact_magnitude_digits(magnitude);
  result.negative = value < 0;
  return result;
}

DecimalDigits exact_decimal_digits(double value) {
  if (value == 0) return {};
  DecimalDigits result = exact_magnitude_digits(value < 0 ? -value : value);
  result.negative = value < 0;
  return result;
}

int keep_significant(const DecimalDigits& x, int n, char* digits) {
  if (n < 1) throw std::invalid_argument("at least one significant digit must be kept");
  if (n >= kConvertedDigits) {
    write_digits(x.significand, kConvertedDigits, digits);
    std::fill(digits + kConvertedDigits, digits + n, '0');
    return x.exponent;
  }
  const std::uint64_t unit = kPowersOfTen[kConvertedDigits - n];
  std::uint64_t kept = (x.significand + unit / 2) / unit;
  int exponent = x.exponent;
  if (kept == kPowersOfTen[n]) {
    kept = kPowersOfTen[n - 1];
    ++exponent;
  }
  write_digits(kept, n, digits);
  return exponent;
}

}  // namespace qiro
