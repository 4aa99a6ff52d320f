// The decimal digit string of a real value, as the exponent and general fields need it:
// ±0.d1d2...dk × 10^e with d1 ≠ 0, taken from the exact binary value and rounded half up.
#pragma once

#include <string>

namespace qiro {

struct DecimalDigits {
  bool negative = false;  // false for zero of either sign
  std::string digits;     // d1 d2 ... dk; "0" for zero
  int exponent = 0;       // e; 0 for zero
};

// Converts a finite value to at most 17 significant digits: the exact decimal expansion of
// the double, rounded half up at digit 18, trailing zeros dropped.
//   VALUE   in   finite double (any magnitude, subnormals included)
DecimalDigits decimal_digits(double value);

// Keeps N significant digits of X: rounded half up at digit N + 1 (a carry out of d1 gives
// "1" followed by zeros and e + 1), padded with zeros where X is shorter. The result holds
// exactly N digits.
//   X   in   a digit string from decimal_digits
//   N   in   number of digits to keep, N ≥ 1
DecimalDigits keep_significant(const DecimalDigits& x, int n);

}  // namespace qiro
