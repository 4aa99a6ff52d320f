/*
 * Names NaN and infinities itself, then std::to_chars without a precision fills a buffer large
 * enough for any double.
 */
#include "report/full_precision.hpp"

#include <charconv>
#include <cmath>

namespace qiro {

std::string full_precision(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace qiro
