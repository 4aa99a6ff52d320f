#include "report/decimal_digits.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qiro {
namespace {

constexpr int kConvertedDigits = 17;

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

// Writes the positive finite MAGNITUDE exactly as 0.D × 10^e: D is the full digit string of
// the value's binary significand times the power of two, carried out in decimal.
DecimalDigits exact_expansion(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int binary_exponent = -1074;
  if (biased_exponent != 0) {
    significand |= std::uint64_t{1} << 52;
    binary_exponent = biased_exponent - 1075;
  }
  DecimalInteger scaled(significand);
  int decimal_shift = 0;
  if (binary_exponent >= 0) {
    scaled.multiply_power(2, 31, binary_exponent);
  } else {
    // significand / 2^k = significand · 5^k / 10^k
    scaled.multiply_power(5, 13, -binary_exponent);
    decimal_shift = binary_exponent;
  }
  DecimalDigits exact;
  exact.digits = scaled.digits();
  exact.exponent = static_cast<int>(exact.digits.size()) + decimal_shift;
  return exact;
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

}  // namespace

DecimalDigits decimal_digits(double value) {
  if (value == 0) return {false, "0", 0};
  DecimalDigits result = exact_expansion(value < 0 ? -value : value);
  result.negative = value < 0;
  result.digits.resize(std::max<std::size_t>(result.digits.size(), kConvertedDigits + 1), '0');
  if (round_half_up(result.digits, kConvertedDigits)) ++result.exponent;
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  return result;
}

DecimalDigits keep_significant(const DecimalDigits& x, int n) {
  if (n < 1) throw std::invalid_argument("at least one significant digit must be kept");
  DecimalDigits result = x;
  result.digits.resize(std::max<std::size_t>(x.digits.size(), n + 1), '0');
  if (round_half_up(result.digits, n)) ++result.exponent;
  return result;
}

}  // namespace qiro
