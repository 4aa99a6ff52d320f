// The record writer: turns one write statement (a format or none, and a list of items) into
// the characters of one record. Every record of the report and of the console goes through it.
//
// Formats accept exactly: nX, 'text', nH, r( ... ), A, Aw, Iw, Ew.d, Gw.d.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/format_items.hpp"
#include "report/record_sink.hpp"

namespace qiro {

// One item of a write statement: an integer, a real or a text.
using FieldItem = std::variant<std::int32_t, double, std::string_view>;

// A format parsed once, for the many records that are written with it.
class RecordFormat {
 public:
  // Throws std::invalid_argument for a format feature the writer does not have.
  explicit RecordFormat(std::string_view format);

  // Puts the characters of the formatted record of ITEMS into RECORD in place of what it held;
  // RECORD's storage is used again. Throws std::invalid_argument for an item whose kind does
  // not fit its field, or for items left when the format ends.
  void render(std::span<const FieldItem> items, std::string& record) const;

 private:
  std::vector<FormatItem> items_;
};

// The characters of a formatted record. Throws std::invalid_argument for a format feature the
// writer does not have, or an item whose kind does not fit its field.
std::string render_formatted(std::string_view format, std::span<const FieldItem> items);

// The characters of a list-directed record: one blank, then the texts unchanged.
std::string render_list(std::span<const std::string_view> items);

// Single fields, as the formats render them: exactly w characters, right-justified, w
// asterisks when too wide. Throw std::invalid_argument for w < 1 or d < 1.
std::string render_integer_field(std::int32_t value, int w);          // Iw
std::string render_exponent_field(double value, int w, int d);        // Ew.d
std::string render_general_field(double value, int w, int d);         // Gw.d

void write_formatted(RecordSink& sink, std::string_view format,
                     std::initializer_list<FieldItem> items = {});
void write_list(RecordSink& sink, std::initializer_list<std::string_view> items = {});

}  // namespace qiro
