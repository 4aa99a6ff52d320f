#include "problem_file/lexer.hpp"

#include <cctype>
#include <cstdio>

#include "base/run_end.hpp"

namespace qiro::problem_file {

void fail_file(const std::string& message) {
  throw RunRejected(std::string(kProblemFileName) + ": " + message);
}

void fail_line(int line, const std::string& message) {
  throw RunRejected(std::string(kProblemFileName) + ":" + std::to_string(line) + ": " + message);
}

void fail(Position at, const std::string& message) {
  throw RunRejected(std::string(kProblemFileName) + ":" + std::to_string(at.line) + ":" +
                    std::to_string(at.column) + ": " + message);
}

std::string quoted_excerpt(std::string_view text) {
  if (text.size() <= kMaxQuotedLength) return std::string(text);
  return std::string(text.substr(0, kMaxQuotedLength)) + "... (" + std::to_string(text.size()) +
         " characters)";
}

namespace {

// Characters that a word processor puts in place of one of the language's, and the one meant.
struct LookAlike {
  char32_t code;
  const char* meant;
  const char* name;
};
constexpr LookAlike kLookAlikes[] = {
    {0x2032, "'", "a typographic prime"},
    {0x2033, "''", "a typographic double prime"},
    {0x2019, "'", "a typographic apostrophe"},
    {0x00B4, "'", "an acute accent"},
    {0x2212, "-", "a typographic minus"},
    {0x2013, "-", "a dash"},
    {0x2014, "-", "a dash"},
    {0x00D7, "*", "a multiplication sign"},
    {0x22C5, "*", "a dot operator"},
    {0x00B7, "*", "a middle dot"},
    {0x00A0, "a blank", "a no-break space"},
    {0x00B2, "^2", "a superscript two"},
    {0x00B3, "^3", "a superscript three"},
    {0x03C0, "pi", "a Greek pi"},
};

// The content of one line: the comment and the blanks at the end taken out.
std::string_view line_content(std::string_view content) {
  const std::size_t comment = content.find('#');
  if (comment != std::string_view::npos) content = content.substr(0, comment);
  const std::size_t last = content.find_last_not_of(" \t");
  return content.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

bool is_blank(const Statement& statement) {
  return statement.text.find_first_not_of(" \t") == std::string::npos;
}

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The length of the number that starts at text[i]: digits, a point and digits (not the first
// point of "..") and an exponent.
std::size_t number_length(const std::string& text, std::size_t i) {
  std::size_t n = i;
  while (n < text.size() && is_digit(text[n])) ++n;
  if (n < text.size() && text[n] == '.' && !(n + 1 < text.size() && text[n + 1] == '.')) {
    ++n;
    while (n < text.size() && is_digit(text[n])) ++n;
  }
  if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
    std::size_t e = n + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && is_digit(text[e])) {
      n = e;
      while (n < text.size() && is_digit(text[n])) ++n;
    }
  }
  return n - i;
}

// The name that starts at text[i].
std::string_view name_at(std::string_view text, std::size_t i) {
  std::size_t n = i;
  while (n < text.size() && is_name_char(text[n])) ++n;
  return text.substr(i, n - i);
}

// A number written straight before a name, 2y1: the product was meant.
[[noreturn]] void fail_number_before_name(const Statement& statement, std::size_t i,
                                          std::size_t length) {
  const std::string_view text = statement.text;
  fail(statement.where[i], "a number followed by a name: write " +
                               std::string(text.substr(i, length)) + "*" +
                               std::string(name_at(text, i + length)));
}

// '**' at text[i], after TOKENS: the power was meant; the message writes it with the operands
// that stand around it where they are a name or a number.
[[noreturn]] void fail_double_asterisk(const Statement& statement, const std::vector<Token>& tokens,
                                       std::size_t i) {
  const std::string_view text = statement.text;
  std::string base = "a";
  if (!tokens.empty() && tokens.back().kind != Kind::Operator) base = tokens.back().text;
  std::size_t next = text.find_first_not_of(" \t", i + 2);
  std::string exponent = "b";
  if (next != std::string_view::npos && (is_name_char(text[next]) || text[next] == '.')) {
    std::size_t end = next;
    while (end < text.size() && (is_name_char(text[end]) || text[end] == '.')) ++end;
    exponent = text.substr(next, end - next);
  }
  fail(statement.where[i], "'**' is not an operator: write " + base + "^" + exponent);
}

}  // namespace

std::string character_shown(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  char shown[16];
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + text[i] + "'";
  if (byte < 0x80) {
    std::snprintf(shown, sizeof shown, "\\x%02x", byte);
    return std::string(shown) + " (a control character)";
  }
  const std::optional<char32_t> code = utf8_character(text, i);
  if (!code) {
    std::snprintf(shown, sizeof shown, "\\x%02x", byte);
    return std::string(shown) + " (a byte that starts no character of UTF-8)";
  }
  std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(*code));
  std::string described = shown;
  for (const auto& [look_alike, meant, name] : kLookAlikes) {
    if (look_alike == *code) described += std::string(", ") + name + ": write " + meant;
  }
  return described;
}

std::optional<char32_t> utf8_character(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char first = byte(i);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2, code = first & 0x1f, least = 0x80;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3, code = first & 0x0f, least = 0x800;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4, code = first & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
  return code;
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::vector<Statement> split_statements(std::string_view text) {
  std::vector<Statement> statements;
  Statement current;
  int line = 0;
  std::size_t start = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  while (start < text.size()) {
    ++line;
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = line_content(text.substr(start, end - start));
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    const bool continued = !content.empty() && content.back() == '\\';
    if (continued) content.remove_suffix(1);
    for (std::size_t i = 0; i < content.size(); ++i) {
      current.text += content[i];
      current.where.push_back({line, static_cast<int>(i) + 1});
    }
    if (continued) {
      current.text += ' ';
      current.where.push_back({line, static_cast<int>(content.size()) + 1});
      continue;
    }
    if (!is_blank(current)) statements.push_back(std::move(current));
    current = Statement{};
  }
  if (!is_blank(current)) statements.push_back(std::move(current));
  return statements;
}

std::vector<Token> tokens_of(const Statement& statement) {
  const std::string& text = statement.text;
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    const Position at = statement.where[i];
    std::size_t length = 1;
    Kind kind = Kind::Operator;
    if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
      kind = Kind::Number;
      length = number_length(text, i);
      if (length == 0) length = 1;
      if (i + length < text.size() && is_name_start(text[i + length])) fail_number_before_name(statement, i, length);
    } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
      fail_double_asterisk(statement, tokens, i);
    } else if (is_name_start(c)) {
      kind = Kind::Name;
      while (i + length < text.size() && is_name_char(text[i + length])) ++length;
    } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      length = 2;
    } else if (std::string_view("+-*/^()[],:='").find(c) == std::string_view::npos) {
      fail(at, "unexpected character " + character_shown(text, i));
    }
    tokens.push_back({kind, text.substr(i, length), at, i});
    i += length;
  }
  const Position end = statement.where.empty() ? Position{0, 1}
                                               : Position{statement.where.back().line,
                                                          statement.where.back().column + 1};
  tokens.push_back({Kind::End, "", end, text.size()});
  return tokens;
}

bool TokenStream::is(const char* text) const {
  const Token& token = tokens_[next_];
  return token.kind != Kind::End && token.kind != Kind::Number && token.text == text;
}

const Token& TokenStream::expect(const char* text) {
  if (!is(text)) {
    const Token& found = tokens_[next_];
    fail(found.at, std::string("expected '") + text + "'" +
                       (found.kind == Kind::End ? " at the end of the statement"
                                                : " before '" + found.text + "'"));
  }
  return tokens_[next_++];
}

void TokenStream::expect_end() const {
  const Token& token = tokens_[next_];
  if (token.kind != Kind::End) fail(token.at, "unexpected '" + token.text + "'");
}

void TokenStream::skip_to_closing() {
  int depth = 0;
  while (tokens_[next_].kind != Kind::End) {
    if (is("(")) ++depth;
    if (is(")") && depth-- == 0) return;
    ++next_;
  }
}

std::string TokenStream::text_between(std::size_t first, std::size_t last) const {
  std::string text = statement_.text.substr(first, last - first);
  text.erase(0, text.find_first_not_of(" \t"));
  text.erase(text.find_last_not_of(" \t") + 1);
  return text;
}

}  // namespace qiro::problem_file
