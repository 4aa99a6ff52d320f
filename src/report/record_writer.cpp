#include "report/record_writer.hpp"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "report/decimal_digits.hpp"

namespace qiro {
namespace {

constexpr int kGeneralTrailingBlanks = 4;

// ---- Field contents: the characters of a field before it is placed in its width, each
// appended to the string OUT. ----

// The text that stands for a value that is not finite, or nothing for a finite value.
std::string_view non_finite_name(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kExponentBits = 0x7FF0000000000000;
  constexpr std::uint64_t kFractionBits = 0x000FFFFFFFFFFFFF;
  constexpr std::uint64_t kQuietBit = 0x0008000000000000;
  constexpr std::uint64_t kIndefinite = 0xFFF8000000000000;
  if ((bits & kExponentBits) != kExponentBits) return {};
  if ((bits & kFractionBits) == 0) return "1#INF";
  if (bits == kIndefinite) return "1#IND";
  if ((bits & kQuietBit) == 0) return "1#SNAN";
  return "1#QNAN";
}

// NAME followed by points up to W - 2 characters, cut to W - 2 characters.
void append_non_finite(std::string& out, std::string_view name, int w) {
  const std::size_t length = w > 2 ? static_cast<std::size_t>(w - 2) : 0;
  const std::size_t start = out.size();
  out.append(name.substr(0, length));
  out.resize(start + length, '.');
}

void append_integer(std::string& out, std::int32_t value) {
  char text[16];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// The exponent part of Ew.d: E, the sign of e and |e| in two digits; three digits and no
// letter when |e| is 100 or more (a double's exponent has at most three).
void append_exponent_part(std::string& out, int e) {
  const int magnitude = std::abs(e);
  if (magnitude < 100) out += 'E';
  out += e >= 0 ? '+' : '-';
  if (magnitude >= 100) out += static_cast<char>('0' + magnitude / 100);
  out += static_cast<char>('0' + magnitude / 10 % 10);
  out += static_cast<char>('0' + magnitude % 10);
}

// N significant digits of X; returns the exponent after their rounding.
int append_significant(std::string& out, const DecimalDigits& x, int n) {
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(n));
  return keep_significant(x, n, out.data() + start);
}

// The exponent form of the digits X with d digits: sign, point, digits, exponent part.
void append_exponent_form(std::string& out, const DecimalDigits& x, int d) {
  out += x.negative ? "-." : ".";
  append_exponent_part(out, append_significant(out, x, d));
}

// The characters of Ew.d: the exponent form, or the non-finite text.
void append_exponent_content(std::string& out, double value, int w, int d) {
  if (const std::string_view name = non_finite_name(value); !name.empty()) {
    append_non_finite(out, name, w);
    return;
  }
  append_exponent_form(out, decimal_digits(value), d);
}

// Fixed form of Gw.d for digits X with 0 ≤ e ≤ d: d significant digits, d - e after the
// point; a carry out of the first digit goes before the point.
void append_general_fixed(std::string& out, const DecimalDigits& x, int d) {
  if (x.negative) out += '-';
  const std::size_t start = out.size();
  const int e = append_significant(out, x, d);
  if (e > d) out.append(static_cast<std::size_t>(e - d), '0');
  out.insert(start + static_cast<std::size_t>(e), 1, '.');
  out.append(kGeneralTrailingBlanks, ' ');
}

// The characters of Gw.d: the fixed form when the unrounded exponent lies in 0..d, else Ew.d.
void append_general_content(std::string& out, double value, int w, int d) {
  if (!non_finite_name(value).empty()) {
    append_exponent_content(out, value, w, d);
    return;
  }
  const DecimalDigits x = decimal_digits(value);
  if (x.exponent >= 0 && x.exponent <= d) {
    append_general_fixed(out, x, d);
  } else {
    append_exponent_form(out, x, d);
  }
}

// The content of Aw: a longer text is cut to its first W characters.
std::string_view cut_text(std::string_view text, int w) {
  return text.substr(0, static_cast<std::size_t>(w));
}

void check_width(int w) {
  if (w < 1) throw std::invalid_argument("a field needs a width of at least 1");
}

void check_digits(int d) {
  if (d < 1) throw std::invalid_argument("a real field needs at least one digit");
}

// A single field: CONTENT right-justified in W characters, or W asterisks when it is wider.
std::string justified(std::string content, int w) {
  const auto width = static_cast<std::size_t>(w);
  if (content.size() > width) return std::string(width, '*');
  content.insert(0, width - content.size(), ' ');
  return content;
}

// ---- The record being built, in a string whose storage is used again. Blanks still pending
// when the record ends are dropped. ----

class RecordBuilder {
 public:
  explicit RecordBuilder(std::string& characters) : characters_(characters) {
    characters_.clear();
  }

  void skip(int count) { pending_blanks_ += count; }

  // Writes the pending blanks, then TEXT; an empty TEXT leaves the pending blanks pending.
  void write(std::string_view text) {
    if (text.empty()) return;
    write_pending_blanks();
    characters_ += text;
  }

  // The characters so far, for a field's content to be appended to them.
  std::string& characters() { return characters_; }

  // Places the content appended from START on right-justified in W: its leading blanks go
  // through the pending count. A content wider than W is replaced by W asterisks.
  void place_field(std::size_t start, int w) {
    const std::size_t length = characters_.size() - start;
    if (length > static_cast<std::size_t>(w)) {
      characters_.resize(start);
      write_pending_blanks();
      characters_.append(static_cast<std::size_t>(w), '*');
      return;
    }
    skip(w - static_cast<int>(length));
    if (length == 0) return;
    characters_.insert(start, static_cast<std::size_t>(pending_blanks_), ' ');
    pending_blanks_ = 0;
  }

 private:
  void write_pending_blanks() {
    characters_.append(static_cast<std::size_t>(pending_blanks_), ' ');
    pending_blanks_ = 0;
  }

  std::string& characters_;
  int pending_blanks_ = 0;
};

// ---- Carrying out a format on the items of a statement. ----

class FormatRun {
 public:
  FormatRun(std::span<const FieldItem> items, std::string& record)
      : items_(items), record_(record) {}

  // Carries out ITEMS; returns false when a field item found no statement item left.
  bool carry_out(const std::vector<FormatItem>& format_items) {
    for (const FormatItem& item : format_items) {
      if (!carry_out(item)) return false;
    }
    return true;
  }

  void finish() const {
    if (next_ != items_.size()) {
      throw std::invalid_argument("the format ends while items are left");
    }
  }

 private:
  bool carry_out(const FormatItem& item) {
    switch (item.kind) {
      case FormatItem::Kind::kSkip:
        record_.skip(item.count);
        return true;
      case FormatItem::Kind::kText:
        record_.write(item.text);
        return true;
      case FormatItem::Kind::kGroup:
        for (int repeat = 0; repeat < item.count; ++repeat) {
          if (!carry_out(item.group)) return false;
        }
        return true;
      default:
        if (next_ == items_.size()) return false;
        write_field(item, items_[next_++]);
        return true;
    }
  }

  void write_field(const FormatItem& field, const FieldItem& value) {
    if (field.kind == FormatItem::Kind::kTextField && field.width == 0) {
      record_.write(item_as<std::string_view>(value, "A"));
      return;
    }
    std::string& characters = record_.characters();
    const std::size_t start = characters.size();
    append_field_content(characters, field, value);
    record_.place_field(start, field.width);
  }

  // The characters of a field of width field.width, before it is placed.
  static void append_field_content(std::string& out, const FormatItem& field,
                                   const FieldItem& value) {
    const int w = field.width;
    switch (field.kind) {
      case FormatItem::Kind::kTextField:
        out += cut_text(item_as<std::string_view>(value, "A"), w);
        return;
      case FormatItem::Kind::kIntegerField:
        append_integer(out, item_as<std::int32_t>(value, "I"));
        return;
      case FormatItem::Kind::kExponentField:
        append_exponent_content(out, item_as<double>(value, "E"), w, field.digits);
        return;
      default:
        append_general_content(out, item_as<double>(value, "G"), w, field.digits);
        return;
    }
  }

  template <typename Kind>
  static Kind item_as(const FieldItem& value, const char* field_letter) {
    if (const Kind* held = std::get_if<Kind>(&value)) return *held;
    throw std::invalid_argument(std::string("an item that does not fit its ") + field_letter +
                                " field");
  }

  std::span<const FieldItem> items_;
  std::size_t next_ = 0;
  RecordBuilder record_;
};

}  // namespace

RecordFormat::RecordFormat(std::string_view format) : items_(parse_format(format)) {}

void RecordFormat::render(std::span<const FieldItem> items, std::string& record) const {
  FormatRun run(items, record);
  run.carry_out(items_);
  run.finish();
}

std::string render_formatted(std::string_view format, std::span<const FieldItem> items) {
  std::string record;
  RecordFormat(format).render(items, record);
  return record;
}

std::string render_list(std::span<const std::string_view> items) {
  std::string record = " ";
  for (const std::string_view text : items) record += text;
  return record;
}

std::string render_integer_field(std::int32_t value, int w) {
  check_width(w);
  std::string content;
  append_integer(content, value);
  return justified(std::move(content), w);
}

std::string render_exponent_field(double value, int w, int d) {
  check_width(w);
  check_digits(d);
  std::string content;
  append_exponent_content(content, value, w, d);
  return justified(std::move(content), w);
}

std::string render_general_field(double value, int w, int d) {
  check_width(w);
  check_digits(d);
  std::string content;
  append_general_content(content, value, w, d);
  return justified(std::move(content), w);
}

void write_formatted(RecordSink& sink, std::string_view format,
                     std::initializer_list<FieldItem> items) {
  sink.write_record(render_formatted(format, items));
}

void write_list(RecordSink& sink, std::initializer_list<std::string_view> items) {
  sink.write_record(render_list(items));
}

}  // namespace qiro
