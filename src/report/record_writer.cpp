#include "report/record_writer.hpp"

#include <bit>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "report/decimal_digits.hpp"
#include "report/format_items.hpp"

namespace qiro {
namespace {

constexpr int kGeneralTrailingBlanks = 4;

// ---- Field contents: the characters of a field before it is placed in its width. ----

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
std::string non_finite_content(std::string_view name, int w) {
  std::string content(name);
  content.resize(w > 2 ? w - 2 : 0, '.');
  return content;
}

std::string integer_content(std::int32_t value) { return std::to_string(value); }

// The exponent part of Ew.d: E, the sign of e and |e| in two digits; three digits and no
// letter when |e| is 100 or more.
std::string exponent_part(int e) {
  const int magnitude = std::abs(e);
  std::string digits = std::to_string(magnitude);
  const std::size_t width = magnitude >= 100 ? 3 : 2;
  digits.insert(0, width > digits.size() ? width - digits.size() : 0, '0');
  return std::string(magnitude >= 100 ? "" : "E") + (e >= 0 ? '+' : '-') + digits;
}

// The characters of Ew.d: sign, point, d digits, exponent part; or the non-finite text.
std::string exponent_content(double value, int w, int d) {
  if (const std::string_view name = non_finite_name(value); !name.empty()) {
    return non_finite_content(name, w);
  }
  const DecimalDigits kept = keep_significant(decimal_digits(value), d);
  return (kept.negative ? "-." : ".") + kept.digits + exponent_part(kept.exponent);
}

// Fixed form of Gw.d for a digit string X with 0 ≤ e ≤ d: d significant digits, d - e
// after the point; a carry out of the first digit goes before the point.
std::string general_fixed_content(const DecimalDigits& x, int d) {
  const DecimalDigits kept = keep_significant(x, d);
  std::string digits = kept.digits;
  if (static_cast<int>(digits.size()) < kept.exponent) digits.resize(kept.exponent, '0');
  std::string content = kept.negative ? "-" : "";
  content += digits.substr(0, kept.exponent);
  content += '.';
  content += digits.substr(kept.exponent);
  content.append(kGeneralTrailingBlanks, ' ');
  return content;
}

// The characters of Gw.d: the fixed form when the unrounded exponent lies in 0..d, else Ew.d.
std::string general_content(double value, int w, int d) {
  if (!non_finite_name(value).empty()) return exponent_content(value, w, d);
  const DecimalDigits x = decimal_digits(value);
  if (x.exponent >= 0 && x.exponent <= d) return general_fixed_content(x, d);
  return exponent_content(value, w, d);
}

// The content CONTENT in a field of width W: itself, or W asterisks when it is too wide.
std::string fitted(std::string content, int w) {
  if (static_cast<int>(content.size()) > w) return std::string(w, '*');
  return content;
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

// The content right-justified in W characters.
std::string justified(std::string_view content, int w) {
  return std::string(static_cast<std::size_t>(w) - content.size(), ' ') + std::string(content);
}

// ---- The record being built. ----

class RecordBuilder {
 public:
  void skip(int count) { pending_blanks_ += count; }

  // Writes the pending blanks, then TEXT; an empty TEXT leaves the pending blanks pending.
  void write(std::string_view text) {
    if (text.empty()) return;
    characters_.append(pending_blanks_, ' ');
    pending_blanks_ = 0;
    characters_ += text;
  }

  // Writes CONTENT right-justified in W: its leading blanks go through the pending count.
  void write_field(std::string_view content, int w) {
    skip(w - static_cast<int>(content.size()));
    write(content);
  }

  // The record; blanks still pending are dropped.
  std::string finish() && { return std::move(characters_); }

 private:
  std::string characters_;
  int pending_blanks_ = 0;
};

// ---- Carrying out a format on the items of a statement. ----

class FormatRun {
 public:
  explicit FormatRun(std::span<const FieldItem> items) : items_(items) {}

  // Carries out ITEMS; returns false when a field item found no statement item left.
  bool carry_out(const std::vector<FormatItem>& format_items) {
    for (const FormatItem& item : format_items) {
      if (!carry_out(item)) return false;
    }
    return true;
  }

  std::string finish() && {
    if (next_ != items_.size()) {
      throw std::invalid_argument("the format ends while items are left");
    }
    return std::move(record_).finish();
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
    } else {
      record_.write_field(field_content(field, value), field.width);
    }
  }

  // The characters of a field of width field.width, before right-justification.
  static std::string field_content(const FormatItem& field, const FieldItem& value) {
    const int w = field.width;
    switch (field.kind) {
      case FormatItem::Kind::kTextField:
        return std::string(cut_text(item_as<std::string_view>(value, "A"), w));
      case FormatItem::Kind::kIntegerField:
        return fitted(integer_content(item_as<std::int32_t>(value, "I")), w);
      case FormatItem::Kind::kExponentField:
        return fitted(exponent_content(item_as<double>(value, "E"), w, field.digits), w);
      default:
        return fitted(general_content(item_as<double>(value, "G"), w, field.digits), w);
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

std::string render_formatted(std::string_view format, std::span<const FieldItem> items) {
  const std::vector<FormatItem> format_items = parse_format(format);
  FormatRun run(items);
  run.carry_out(format_items);
  return std::move(run).finish();
}

std::string render_list(std::span<const std::string_view> items) {
  std::string record = " ";
  for (const std::string_view text : items) record += text;
  return record;
}

std::string render_integer_field(std::int32_t value, int w) {
  check_width(w);
  return justified(fitted(integer_content(value), w), w);
}

std::string render_exponent_field(double value, int w, int d) {
  check_width(w);
  check_digits(d);
  return justified(fitted(exponent_content(value, w, d), w), w);
}

std::string render_general_field(double value, int w, int d) {
  check_width(w);
  check_digits(d);
  return justified(fitted(general_content(value, w, d), w), w);
}

void write_formatted(RecordSink& sink, std::string_view format,
                     std::initializer_list<FieldItem> items) {
  sink.write_record(render_formatted(format, items));
}

void write_list(RecordSink& sink, std::initializer_list<std::string_view> items) {
  sink.write_record(render_list(items));
}

}  // namespace qiro
