// Fuzz target: the record writer fed integers and doubles through the formats of the report.
//
// The input is read as: one byte choosing the record and how many values a data row holds
// (1 to 5), a 32-bit integer, then up to five doubles of 8 bytes each (a short last
// one is padded with zero bytes; bytes beyond are not read), so that every bit pattern reaches
// the fields: subnormals, infinities, every kind of not-a-number. Each input is rendered one
// way, so that an input costs only a few conversions: as a data row, as the interval line (the
// first and the last double), as single fields, or, for the first double, as single fields
// next to the rounding boundary of its E12.5 field. The records use the report's own formats:
//   "(1X,I3,1X,E12.5,4(1X,E12.5))"   a data row of a result table
//   "(1X,A,1X,A,G8.3,4X,A,G8.3)"     the interval line of the header block
//   "(1X,A,I3)"                      a parameter line of the header block
// and every field is checked against rules derived here, not by the writer: its exact width;
// for a finite value, the shape of the number and its digits, which must be those of the
// seventeen digits rounded half up to the digits the field keeps; for a value that is not
// finite, its named text. The seventeen digits themselves are checked against the C library's
// exact conversion (the whole exact expansion where that leaves digit 18 in doubt). Each check
// costs a few conversions, so that the fuzzer tries tens of thousands of inputs a second. A
// failed check aborts, which libFuzzer reports as a crash.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "report/decimal_digits.hpp"
#include "report/record_writer.hpp"

namespace {

constexpr std::string_view kDataRow = "(1X,I3,1X,E12.5,4(1X,E12.5))";
constexpr std::string_view kIntervalLine = "(1X,A,1X,A,G8.3,4X,A,G8.3)";
constexpr std::string_view kParameterLine = "(1X,A,I3)";
constexpr std::string_view kIntervalText = "THE EQUATION IS ON THE INTERVAL [A,B]: ";
constexpr std::string_view kParameterText = "THE NUMBER OF INTERPOLATING POINT :   N=";

constexpr int kExponentWidth = 12;
constexpr int kExponentDigits = 5;
constexpr int kGeneralWidth = 8;
constexpr int kGeneralDigits = 3;
constexpr int kIntegerWidth = 3;

void require(bool condition, const char* what, std::string_view field, double value) {
  if (condition) return;
  std::fprintf(stderr, "%s: field '%.*s' for %a (%.17g)\n", what, static_cast<int>(field.size()),
               field.data(), value, value);
  std::abort();
}

// The text that stands for a value that is not finite, told apart by its bits.
std::string_view non_finite_name(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
  if (fraction == 0) return "1#INF";
  if (bits == 0xFFF8000000000000) return "1#IND";
  if ((fraction & 0x0008000000000000) == 0) return "1#SNAN";
  return "1#QNAN";
}

// The name padded with points and cut to W - 2 characters, right-justified in W.
std::string non_finite_field(double value, int w) {
  std::string content(non_finite_name(value));
  content.resize(w - 2, '.');
  return std::string(2, ' ') + content;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (!is_digit(c)) return false;
  }
  return !text.empty();
}

// The field's content: what follows its leading blanks.
std::string_view content_of(std::string_view field) {
  const std::size_t start = field.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view{} : field.substr(start);
}

// The seventeen digits of VALUE, rounded half up at digit 18, from the C library's correctly
// rounded conversion to forty digits: digits 1..18 of that are those of the exact expansion
// unless rounding at digit 41 carried into digit 18, which leaves digits 19..40 zeros; the
// whole exact expansion decides then.
qiro::DecimalDigits oracle_digits(double value) {
  if (value == 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.39e", std::fabs(value));
  // d.ddd...e±x: the digits at text[0] and text[2..40].
  const std::string digits = std::string(1, text[0]) + std::string(text + 2, 39);
  if (digits.find_first_not_of('0', 18) == std::string::npos) {
    return qiro::exact_decimal_digits(value);
  }
  qiro::DecimalDigits result;
  result.negative = value < 0;
  result.exponent = std::atoi(text + 42) + 1;
  result.significand = std::stoull(digits.substr(0, 17)) + (digits[17] >= '5' ? 1 : 0);
  if (result.significand == 100000000000000000ULL) {
    result.significand = 10000000000000000ULL;
    ++result.exponent;
  }
  return result;
}

// Half a unit of the last digit kept, 10^EXPONENT / 2, widened by the half unit of the
// seventeenth significant digit that the conversion through seventeen digits may add (its
// exponent is at most LEADING) and by the error of reading the field back in long double.
long double tolerance(int exponent, int leading, double value) {
  return 0.5L * std::pow(10.0L, exponent) + 0.5L * std::pow(10.0L, leading - 17) +
         std::fabs(static_cast<long double>(value)) * 1e-18L;
}

void require_reads_back(std::string_view text, int last_digit_exponent, int leading,
                        std::string_view field, double value) {
  const std::string number(text);
  const long double read = std::strtold(number.c_str(), nullptr);
  const long double error = std::fabs(read - static_cast<long double>(value));
  require(error <= tolerance(last_digit_exponent, leading, value),
          "the field does not read back within half a unit of its last digit", field, value);
}

// Parses the exponent part of an exponent-form content after its digits: E, a sign and two
// digits for |e| < 100, or a sign and three digits for |e| >= 100. Returns e.
int exponent_of(std::string_view part, std::string_view field, double value) {
  const bool letter = !part.empty() && part.front() == 'E';
  if (letter) part.remove_prefix(1);
  require(part.size() == (letter ? 3u : 4u) && (part[0] == '+' || part[0] == '-') &&
              all_digits(part.substr(1)),
          "malformed exponent part", field, value);
  const int magnitude = std::atoi(std::string(part.substr(1)).c_str());
  require(letter == (magnitude < 100), "the letter E stands exactly for |e| < 100", field, value);
  return part[0] == '-' ? -magnitude : magnitude;
}

// Checks the exponent form of a finite value with D digits: [-].d1...dD followed by the
// exponent part, right-justified in the field, reading back within half a unit of dD.
void check_exponent_form(std::string_view field, double value, int d) {
  std::string_view content = content_of(field);
  const bool negative = !content.empty() && content.front() == '-';
  require(negative == std::signbit(value) || value == 0, "sign of the field", field, value);
  require(!(negative && value == 0), "zero is written without a sign", field, value);
  if (negative) content.remove_prefix(1);
  require(content.size() > static_cast<std::size_t>(d) && content.front() == '.' &&
              all_digits(content.substr(1, d)),
          "a point and the digits", field, value);
  const std::string_view digits = content.substr(1, d);
  const int e = exponent_of(content.substr(1 + d), field, value);
  if (value == 0) {
    require(digits == std::string(d, '0') && e == 0, "zero is .0...0E+00", field, value);
    return;
  }
  require(digits.front() != '0', "the first digit of a value that is not zero", field, value);
  char kept[17];
  const int kept_exponent = qiro::keep_significant(oracle_digits(value), d, kept);
  require(digits == std::string_view(kept, static_cast<std::size_t>(d)) && e == kept_exponent,
          "the digits are not the seventeen digits rounded half up", field, value);
}

void check_exponent_field(std::string_view field, double value) {
  require(field.size() == kExponentWidth, "E12.5 field width", field, value);
  if (!std::isfinite(value)) {
    require(field == non_finite_field(value, kExponentWidth), "E12.5 of a value not finite",
            field, value);
    return;
  }
  check_exponent_form(field, value, kExponentDigits);
}

// Checks the fixed form of G8.3: digits, a point, digits, four blanks; reads back within half
// a unit of the last digit after the point.
void check_general_fixed_form(std::string_view field, double value) {
  const std::string_view content = content_of(field);
  require(content.size() >= 4 && content.substr(content.size() - 4) == "    ",
          "the fixed form ends in four blanks", field, value);
  const std::string_view number = content.substr(0, content.size() - 4);
  const std::size_t point = number.find('.');
  require(point != std::string_view::npos, "the fixed form has a point", field, value);
  const std::string_view before = number.substr(0, point);
  const std::string_view after = number.substr(point + 1);
  require((before.empty() || all_digits(before)) && (after.empty() || all_digits(after)) &&
              before.size() + after.size() == kGeneralDigits,
          "the fixed form holds three digits", field, value);
  require(before.empty() || before.front() != '0', "no leading zero", field, value);
  require_reads_back("0" + std::string(number), -static_cast<int>(after.size()),
                     static_cast<int>(before.size()), field, value);
}

void check_general_field(std::string_view field, double value) {
  require(field.size() == kGeneralWidth, "G8.3 field width", field, value);
  if (!std::isfinite(value)) {
    require(field == non_finite_field(value, kGeneralWidth), "G8.3 of a value not finite", field,
            value);
    return;
  }
  // Any negative value needs nine characters; so does a fixed form that carries to 1000.
  if (value < 0) {
    require(field == "********", "a negative value fills G8.3 with asterisks", field, value);
    return;
  }
  if (field == "********") {
    require(value >= 999.49 && value < 1000, "asterisks for a positive value", field, value);
    return;
  }
  // The fixed form covers the unrounded exponents 0..3, zero included: 0.1 <= value < 1000.
  // Next to the ends the seventeen-digit string decides, so either form is accepted there.
  const bool fixed = field.find('E') == std::string_view::npos &&
                     field.find_first_of("+-") == std::string_view::npos;
  const bool surely_fixed = value == 0 || (value > 0.1 * (1 + 1e-15) && value < 1000);
  const bool surely_exponent = value != 0 && (value < 0.1 * (1 - 1e-15) || value >= 1000);
  require(!(surely_fixed && !fixed) && !(surely_exponent && fixed), "choice of the form", field,
          value);
  if (fixed) {
    check_general_fixed_form(field, value);
  } else {
    check_exponent_form(field, value, kGeneralDigits);
  }
}

void check_integer_field(std::string_view field, std::int32_t value) {
  require(field.size() == kIntegerWidth, "I3 field width", field, value);
  if (value < -99 || value > 999) {
    require(field == "***", "I3 of a value that needs more than three characters", field, value);
    return;
  }
  char expected[8];
  std::snprintf(expected, sizeof expected, "%3d", value);
  require(field == expected, "I3 of a value that fits", field, value);
}

void require_blank(const std::string& record, std::size_t at, double value) {
  require(at < record.size() && record[at] == ' ', "the skip before a field", record, value);
}

// A data row holds the integer and the values, each field after one blank.
void check_data_row(std::int32_t node, const std::vector<double>& values) {
  std::vector<qiro::FieldItem> items{node};
  for (const double value : values) items.emplace_back(value);
  const std::string row = qiro::render_formatted(kDataRow, items);
  const std::size_t width = 1 + kIntegerWidth + values.size() * (1 + kExponentWidth);
  require(row.size() == width, "length of the data row", row, values.front());
  require_blank(row, 0, node);
  check_integer_field(std::string_view(row).substr(1, kIntegerWidth), node);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::size_t start = 1 + kIntegerWidth + k * (1 + kExponentWidth);
    require_blank(row, start, values[k]);
    check_exponent_field(std::string_view(row).substr(start + 1, kExponentWidth), values[k]);
  }
}

// The interval line: a blank, the text, a blank, "A=", A, four blanks, "B=", B.
void check_interval_line(double A, double B) {
  const std::vector<qiro::FieldItem> items{kIntervalText, std::string_view("A="), A,
                                           std::string_view("B="), B};
  const std::string line = qiro::render_formatted(kIntervalLine, items);
  const std::string before_a = " " + std::string(kIntervalText) + " A=";
  const std::size_t a_at = before_a.size();
  const std::size_t b_at = a_at + kGeneralWidth + 4 + 2;
  require(line.size() == b_at + kGeneralWidth, "length of the interval line", line, A);
  require(line.compare(0, a_at, before_a) == 0, "text before A", line, A);
  require(line.compare(a_at + kGeneralWidth, 6, "    B=") == 0, "text before B", line, B);
  check_general_field(std::string_view(line).substr(a_at, kGeneralWidth), A);
  check_general_field(std::string_view(line).substr(b_at, kGeneralWidth), B);
}

void check_parameter_line(std::int32_t value) {
  const std::vector<qiro::FieldItem> items{kParameterText, value};
  const std::string line = qiro::render_formatted(kParameterLine, items);
  const std::size_t at = 1 + kParameterText.size();
  require(line.size() == at + kIntegerWidth && line.compare(1, kParameterText.size(),
                                                             kParameterText) == 0,
          "the parameter line", line, value);
  check_integer_field(std::string_view(line).substr(at, kIntegerWidth), value);
}

// The doubles next to VALUE's E12.5 rounding boundary (the midpoint between its field and the
// next field up), where rounding half up through seventeen digits is hardest.
std::vector<double> next_to_rounding_boundary(double value) {
  if (!std::isfinite(value) || value == 0) return {};
  const std::string field = qiro::render_exponent_field(value, kExponentWidth, kExponentDigits);
  const std::string_view content = content_of(field);
  const std::size_t point = content.find('.');
  std::string text = std::string(content.substr(0, point)) + "0." +
                     std::string(content.substr(point + 1, kExponentDigits)) + "5";
  std::string_view exponent = content.substr(point + 1 + kExponentDigits);
  if (exponent.front() == 'E') exponent.remove_prefix(1);
  text += "E" + std::string(exponent);
  const double boundary = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(boundary)) return {};
  return {boundary, std::nextafter(boundary, -HUGE_VAL), std::nextafter(boundary, HUGE_VAL)};
}

// The digits that every field starts from: the writer's conversion gives those of the exact
// expansion.
void check_digits(double value) {
  if (!std::isfinite(value)) return;
  const qiro::DecimalDigits fast = qiro::decimal_digits(value);
  const qiro::DecimalDigits exact = oracle_digits(value);
  require(fast.significand == exact.significand && fast.exponent == exact.exponent &&
              fast.negative == exact.negative,
          "the digits differ from those of the exact expansion", "", value);
}

void check_single_fields(double value) {
  check_digits(value);
  check_exponent_field(qiro::render_exponent_field(value, kExponentWidth, kExponentDigits),
                       value);
  check_general_field(qiro::render_general_field(value, kGeneralWidth, kGeneralDigits), value);
}

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
  unsigned char bytes[sizeof(T)] = {};
  const std::size_t n = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(bytes, data, n);
  data += n;
  size -= n;
  return std::bit_cast<T>(bytes);
}

}  // namespace

// The most doubles of an input: one data row.
constexpr std::size_t kMaxValues = 5;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = take<std::uint8_t>(data, size);
  const std::size_t per_row = 1 + choice % kMaxValues;
  const auto node = take<std::int32_t>(data, size);
  check_parameter_line(node);
  std::vector<double> values;
  while (size > 0 && values.size() < kMaxValues) values.push_back(take<double>(data, size));
  if (values.empty()) return 0;
  switch (choice / kMaxValues % 4) {
    case 0:
      check_data_row(node, std::vector<double>(values.begin(),
                                               values.begin() + std::min(per_row, values.size())));
      break;
    case 1:
      check_interval_line(values.front(), values.back());
      break;
    case 2:
      for (const double value : values) check_single_fields(value);
      break;
    default:
      for (const double near : next_to_rounding_boundary(values.front())) check_single_fields(near);
      break;
  }
  return 0;
}
