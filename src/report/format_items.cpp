/*
 * Turns a format string into a tree of items by recursive descent, in one pass without
 * backtracking. A single position moves forward through the string; a list reads items, and a
 * parenthesised group reads a nested list the same way. Every syntax error ends in one throwing
 * helper, so a caller gets either the complete list or an exception. Blanks and lowercase letters
 * outside texts match no item and are rejected.
 */
#include "report/format_items.hpp"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace qiro {
namespace {

// Counts, widths and digit counts larger than this are not taken as format features.
constexpr int kLargestNumber = 32767;

class FormatParser {
 public:
  // Keeps only a view, so the characters must outlive the parser; the items copy their texts and
  // do not depend on them.
  explicit FormatParser(std::string_view format) : format_(format) {}

  std::vector<FormatItem> parse_whole() {
    expect('(');
    std::vector<FormatItem> items = parse_list();
    expect(')');
    if (position_ != format_.size()) fail("characters after the closing parenthesis");
    return items;
  }

 private:
  // item { ',' item } up to, not including, the closing parenthesis.
  std::vector<FormatItem> parse_list() {
    std::vector<FormatItem> items;
    items.push_back(parse_item());
    while (peek() == ',') {
      ++position_;
      items.push_back(parse_item());
    }
    return items;
  }

  // The number is read before the letter because the letter decides its meaning: repeat count for
  // X and groups, character count for H, an error elsewhere. An empty list fails here, since ')'
  // is no item.
  FormatItem parse_item() {
    const std::optional<int> prefix = parse_number();
    FormatItem item;
    const char letter = take();
    switch (letter) {
      case 'X':
        item.kind = FormatItem::Kind::kSkip;
        item.count = prefix.value_or(1);
        return item;
      case 'H':
        item.kind = FormatItem::Kind::kText;
        item.text = take_characters(require(prefix, "nH needs its count n"));
        return item;
      case '(':
        item.kind = FormatItem::Kind::kGroup;
        item.count = prefix.value_or(1);
        item.group = parse_list();
        expect(')');
        return item;
      case '\'':
        if (prefix) fail("a count before a quoted text");
        item.kind = FormatItem::Kind::kText;
        item.text = take_quoted_rest();
        return item;
      default:
        if (prefix) fail("a repeat count before a field item");
        return parse_field(letter);
    }
  }

  FormatItem parse_field(char letter) {
    FormatItem item;
    switch (letter) {
      case 'A':
        item.kind = FormatItem::Kind::kTextField;
        // An explicit zero is refused by parse_number, so width 0 can only mean a bare A.
        item.width = parse_number().value_or(0);
        return item;
      case 'I':
        item.kind = FormatItem::Kind::kIntegerField;
        item.width = require(parse_number(), "Iw needs its width");
        return item;
      case 'E':
      case 'G':
        item.kind = letter == 'E' ? FormatItem::Kind::kExponentField
                                  : FormatItem::Kind::kGeneralField;
        item.width = require(parse_number(), "Ew.d and Gw.d need their width");
        expect('.');
        item.digits = require(parse_number(), "Ew.d and Gw.d need their digit count");
        return item;
      default:
        fail("an unknown format item");
    }
  }

  // A positive decimal number, if one starts here.
  std::optional<int> parse_number() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return std::nullopt;
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      value = value * 10 + (take() - '0');
      // Checked after each digit, so value never exceeds 327679 and cannot overflow an int.
      if (value > kLargestNumber) fail("a number too large");
    }
    if (value == 0) fail("a count or width of zero");
    return value;
  }

  // The characters of a quoted text whose opening quote has been taken.
  std::string take_quoted_rest() {
    // The first quote ends the text, so a quoted text cannot contain one; nH can.
    const std::size_t end = format_.find('\'', position_);
    if (end == std::string_view::npos) fail("a quoted text without its closing quote");
    std::string text(format_.substr(position_, end - position_));
    position_ = end + 1;
    return text;
  }

  // Takes the characters unexamined: 3HA,B gives the text "A,B", comma included.
  std::string take_characters(int count) {
    if (format_.size() - position_ < static_cast<std::size_t>(count)) fail("nH runs past the end");
    std::string text(format_.substr(position_, count));
    position_ += count;
    return text;
  }

  int require(std::optional<int> number, const char* what) {
    if (!number) fail(what);
    return *number;
  }

  void expect(char wanted) {
    if (take() != wanted) fail("a misplaced or missing separator");
  }

  // The '\0' returned at the end matches no item, digit or separator, so truncated input reaches
  // fail.
  char peek() const { return position_ < format_.size() ? format_[position_] : '\0'; }

  char take() {
    const char next = peek();
    if (position_ < format_.size()) ++position_;
    return next;
  }

  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument("format \"" + std::string(format_) + "\": " + what);
  }

  std::string_view format_;
  // Never passes format_.size(), which keeps the subtraction in take_characters from wrapping.
  std::size_t position_ = 0;
};

}  // namespace

std::vector<FormatItem> parse_format(std::string_view format) {
  return FormatParser(format).parse_whole();
}

}  // namespace qiro
