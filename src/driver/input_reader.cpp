#include "driver/input_reader.hpp"

#include <charconv>
#include <string_view>
#include <utility>

#include "base/run_end.hpp"

namespace qiro {
namespace {

// The longest value field accepted, in characters.
constexpr std::size_t kFieldLimit = 519;

// The most bytes read for one record, line end included, and for the whole input: an input
// that does not end (a link to /dev/zero, a pipe that sends empty records for ever) ends in a
// reading error within these instead of a read without end.
constexpr std::uint64_t kRecordLimit = std::uint64_t{16} << 20;
constexpr std::uint64_t kInputLimit = std::uint64_t{64} << 20;

// Decimal exponents are read up to this size; any larger one over- or underflows alike.
constexpr std::uint64_t kExponentCap = 100000;

[[noreturn]] void fail_read(const std::string& channel, ErrorNumber number, const std::string& message) {
  throw RunTimeError(number, Operation::Read, channel, message);
}

// FIELD in quotes for a message: at most 40 characters, bytes that do not print shown as "?".
std::string quoted(std::string_view field) {
  constexpr std::size_t kShown = 40;
  std::string text = "'";
  for (const char c : field.substr(0, kShown)) text += (c >= ' ' && c <= '~') ? c : '?';
  if (field.size() > kShown) text += "...";
  return text + "'";
}

bool ends_field(int c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == -1; }

bool starts_constant(char c) { return c == '\'' || c == '"' || c == '('; }

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The value of C as a digit of a based integer (0-9, then A-Z or a-z for 10..35); 36 for a
// character that is no digit.
unsigned digit_value(char c) {
  if (is_decimal_digit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
  return 36;
}

// True when DIGITS is not empty and each character is a digit below RADIX.
bool all_digits(std::string_view digits, unsigned radix) {
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (digit_value(c) >= radix) return false;
  }
  return true;
}

// The number written by DIGITS (all valid in RADIX), or CAP + 1 when it exceeds CAP.
//   CAP  at most 2**58, so that no step overflows
std::uint64_t capped_value(std::string_view digits, unsigned radix, std::uint64_t cap) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    value = value * radix + digit_value(c);
    if (value > cap) return cap + 1;
  }
  return value;
}

// Converts an integer field: an optional sign, then decimal digits, or a based number
// [radix]#digits whose radix (2..36, with none or 0 meaning 16) is written in decimal.
// Radix 10 values lie in -2147483648..2147483647; in any other radix the digits form an
// unsigned 32-bit number, taken as signed.
std::int32_t to_integer(std::string_view field, const std::string& channel) {
  const bool negative = field.front() == '-';
  std::string_view body = field;
  if (field.front() == '-' || field.front() == '+') body.remove_prefix(1);
  const auto hash = body.find('#');
  const bool based = hash != std::string_view::npos;
  const std::string_view radix_text = based ? body.substr(0, hash) : std::string_view{};
  const std::string_view digits = based ? body.substr(hash + 1) : body;
  if (!radix_text.empty() && !all_digits(radix_text, 10)) {
    fail_read(channel, ErrorNumber::kBadInteger, "integer field " + quoted(field) + " is not an integer");
  }
  if (digits.find('#') != std::string_view::npos) {
    fail_read(channel, ErrorNumber::kSecondHash, "based integer " + quoted(field) + " has a second #");
  }
  std::uint64_t radix = based ? capped_value(radix_text, 10, 36) : 10;
  if (radix == 0) radix = 16;
  if (radix < 2 || radix > 36) {
    fail_read(channel, ErrorNumber::kBadRadix, "based integer " + quoted(field) + " has a radix outside 2..36");
  }
  if (!all_digits(digits, static_cast<unsigned>(radix))) {
    fail_read(channel, ErrorNumber::kBadInteger, "integer field " + quoted(field) + " is not an integer");
  }
  const std::uint64_t limit = radix == 10 ? (negative ? 0x80000000u : 0x7fffffffu) : 0xffffffffu;
  const std::uint64_t magnitude = capped_value(digits, static_cast<unsigned>(radix), limit);
  if (magnitude > limit) {
    fail_read(channel, ErrorNumber::kIntegerRange, "integer field " + quoted(field) + " is out of range");
  }
  const auto bits = static_cast<std::uint32_t>(magnitude);
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

// Converts a real field: an optional sign, a mantissa of digits with at most one point and at
// least one digit, and an optional exponent (E, e, D or d with an optional sign and digits,
// or a sign and digits alone). The nearest double is taken; values too small for a double
// become zero or subnormal.
double to_real(std::string_view field, const std::string& channel) {
  const auto reject = [&] {
    fail_read(channel, ErrorNumber::kBadReal, "real field " + quoted(field) + " is not a real number");
  };
  std::size_t pos = 0;
  const bool negative = field.front() == '-';
  if (field.front() == '-' || field.front() == '+') ++pos;

  // The mantissa, and its order m: the value lies in [10**(m-1), 10**m).
  std::string number;
  std::int64_t order = 0;
  bool point = false;
  bool nonzero = false;
  bool digit = false;
  for (; pos < field.size(); ++pos) {
    const char c = field[pos];
    if (c == '.' && !point) {
      point = true;
    } else if (is_decimal_digit(c)) {
      digit = true;
      nonzero = nonzero || c != '0';
      if (nonzero && !point) ++order;
      if (!nonzero && point) --order;
    } else {
      break;
    }
    number += c;
  }
  if (!digit) reject();

  std::int64_t exponent = 0;
  if (pos < field.size()) {
    const char letter = field[pos];
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') ++pos;
    else if (letter != '+' && letter != '-') reject();
    const bool exponent_negative = pos < field.size() && field[pos] == '-';
    if (pos < field.size() && (field[pos] == '-' || field[pos] == '+')) ++pos;
    const std::string_view exponent_digits = field.substr(pos);
    if (!all_digits(exponent_digits, 10)) reject();
    exponent = static_cast<std::int64_t>(capped_value(exponent_digits, 10, kExponentCap));
    if (exponent_negative) exponent = -exponent;
  }
  number += 'e';
  number += std::to_string(exponent);

  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (order + exponent > 0) {
      fail_read(channel, ErrorNumber::kRealRange, "real field " + quoted(field) + " is too large");
    }
    value = 0.0;
  }
  return negative ? -value : value;
}

// Converts FIELD for ITEM and stores the value there.
void store(const InputReader::ListItem& item, std::string_view field, const std::string& channel) {
  if (const auto* integer = std::get_if<std::int32_t*>(&item)) {
    **integer = to_integer(field, channel);
  } else {
    *std::get<double*>(item) = to_real(field, channel);
  }
}

}  // namespace

StringByteSource::StringByteSource(std::string bytes) : bytes_(std::move(bytes)) {}

int StringByteSource::get() {
  if (next_ == bytes_.size()) return -1;
  return static_cast<unsigned char>(bytes_[next_++]);
}

InputReader::InputReader(ByteSource& source, std::string channel)
    : source_(source), channel_(std::move(channel)) {
  field_.reserve(kFieldLimit);
}

void InputReader::skip_record() {
  start_record();
  skip_rest_of_record();
}

void InputReader::read_list(std::span<const ListItem> items) {
  read_list(items.size(), [items](std::size_t i) { return items[i]; });
}

void InputReader::read_list(std::size_t count, const ItemAt& item_at) {
  start_record();
  std::size_t next = 0;
  bool after_comma = true;
  while (next < count) {
    const int c = skip_blanks();
    if (c == '/') break;
    if (c == ',') {
      if (after_comma) ++next;
      after_comma = true;
      continue;
    }
    const int ender = read_field(c, item_at(next));
    next = take_field(count, item_at, next);
    if (ender == '/') break;
    after_comma = ender == ',';
  }
  skip_rest_of_record();
}

void InputReader::fail(ErrorNumber number, const std::string& message) const {
  fail_read(channel_, number, message);
}

// The next byte of the source, counted against the limits of a record and of the input.
int InputReader::source_byte() {
  const int byte = source_.get();
  if (byte < 0) return byte;
  if (++record_bytes_ > kRecordLimit) {
    fail(ErrorNumber::kReadFailed, "record " + std::to_string(records_) + " goes on past " +
                                       std::to_string(kRecordLimit) +
                                       " bytes: no line feed was found");
  }
  if (++input_bytes_ > kInputLimit) {
    fail(ErrorNumber::kReadFailed, "the input goes on past " + std::to_string(kInputLimit) +
                                       " bytes without the values the run needs");
  }
  return byte;
}

// The held byte if there is one, else the next byte of the source.
int InputReader::next_byte() {
  if (!holding_) return source_byte();
  holding_ = false;
  return held_byte_;
}

// Enters the next record; its first byte is held for record_char.
void InputReader::start_record() {
  ++records_;
  record_bytes_ = 0;
  const int byte = source_byte();
  if (byte < 0 && unended_carriage_return_ > 0) {
    fail(ErrorNumber::kEndOfFile,
         "end of file: a record is needed but none is left; no line feed was found after the "
         "carriage return that ended record " +
             std::to_string(unended_carriage_return_) +
             ", so the rest of the file went with it (lines must end in LF or CR LF)");
  }
  if (byte < 0) fail(ErrorNumber::kEndOfFile, "end of file: a record is needed but none is left");
  held_byte_ = byte;
  holding_ = true;
  in_record_ = true;
}

// The next character of the current record, or kRecordEnd once its line end (or the end of
// the input) is consumed. A carriage return ends the record and takes everything up to and
// including the next line feed with it.
int InputReader::record_char() {
  int byte = next_byte();
  if (byte == '\r') {
    while (byte != '\n' && byte >= 0) byte = source_byte();
    if (byte < 0) unended_carriage_return_ = records_;
  }
  if (byte == '\n' || byte < 0) {
    in_record_ = false;
    return kRecordEnd;
  }
  return byte;
}

void InputReader::skip_rest_of_record() {
  while (in_record_) record_char();
}

// Passes over blanks, tabs, record ends and empty records, and returns the next character of
// the list.
int InputReader::skip_blanks() {
  for (;;) {
    if (!in_record_) start_record();
    const int c = record_char();
    if (c != ' ' && c != '\t' && c != kRecordEnd) return c;
  }
}

// Reads the value field that begins with FIRST into field_ and returns what ended it (a blank,
// tab, comma, slash or kRecordEnd). ITEM, the item due to receive the field, decides the
// number reported for a field that is too long.
int InputReader::read_field(int first, const ListItem& item) {
  if (starts_constant(static_cast<char>(first))) {
    fail(ErrorNumber::kConstantNotAllowed, "a character or complex constant is given to a numeric item");
  }
  field_.assign(1, static_cast<char>(first));
  for (;;) {
    const int c = record_char();
    if (ends_field(c)) return c;
    if (field_.size() == kFieldLimit) {
      const bool integer = std::holds_alternative<std::int32_t*>(item);
      fail(integer ? ErrorNumber::kBadInteger : ErrorNumber::kBadReal,
           std::string(integer ? "integer" : "real") + " field longer than 519 characters");
    }
    field_ += static_cast<char>(c);
  }
}

// Gives the field in field_ to the items of a list of COUNT items from index NEXT on: one
// value, or the r copies of a repeat r*c (r null values for r*), converted anew for each item
// that receives one. Copies beyond the end of the list are discarded. Returns the index of
// the next item to fill.
std::size_t InputReader::take_field(std::size_t count, const ItemAt& item_at, std::size_t next) {
  const std::string_view field = field_;
  const auto star = field.find('*');
  if (star != std::string_view::npos && field.find('*', star + 1) != std::string_view::npos) {
    fail(ErrorNumber::kSecondAsterisk, "field " + quoted(field) + " has a second asterisk");
  }
  if (star == std::string_view::npos || !all_digits(field.substr(0, star), 10)) {
    store(item_at(next), field, channel_);
    return next + 1;
  }
  const std::uint64_t copies = capped_value(field.substr(0, star), 10, count);
  if (copies == 0) fail(ErrorNumber::kZeroRepeat, "field " + quoted(field) + " has a repeat count of 0");
  const std::string_view value = field.substr(star + 1);
  if (!value.empty() && starts_constant(value.front())) {
    fail(ErrorNumber::kConstantNotAllowed, "a character or complex constant is given to a numeric item");
  }
  for (std::uint64_t copy = 0; copy < copies && next < count; ++copy, ++next) {
    if (!value.empty()) store(item_at(next), value, channel_);
  }
  return next;
}

}  // namespace qiro
