// The decimal digits of a real value, as the exponent and general fields need them:
// ±0.d1d2...d17 × 10^e with d1 ≠ 0, taken from the exact binary value and rounded half up.
#pragma once

#include <cstdint>

namespace qiro {

struct DecimalDigits {
  bool negative = false;          // false for zero of either sign
  std::uint64_t significand = 0;  // d1 d2 ... d17 read as an integer, 10^16 ≤ it < 10^17;
                                  // 0 for zero
  int exponent = 0;               // e; 0 for zero
};

// Converts a finite value to 17 significant digits: the exact decimal expansion of the double,
// rounded half up at digit 18. Values of magnitude about 1E-39 to 1E44 are converted in
// fixed-width integer arithmetic, the others as exact_decimal_digits does; both give the same
// digits for every double.
//   VALUE   in   finite double (any magnitude, subnormals included)
DecimalDigits decimal_digits(double value);

// The same conversion carried out on the whole exact decimal expansion of VALUE, at any
// magnitude: the significand times its power of two, multiplied out in decimal.
//   VALUE   in   finite double
DecimalDigits exact_decimal_digits(double value);

// Writes N significant digits of X at DIGITS: rounded half up at digit N + 1 (a carry out of
// d1 gives "1" followed by zeros and e + 1), padded with zeros beyond digit 17. Returns the
// exponent e after the rounding.
//   X       in   the digits from decimal_digits
//   N       in   number of digits to keep, N ≥ 1
//   DIGITS  out  (0:N-1) the characters '0'..'9' of the N digits
int keep_significant(const DecimalDigits& x, int n, char* digits);

}  // namespace qiro
