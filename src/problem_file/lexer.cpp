#include "problem_file/lexer.hpp"

#include <cctype>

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

namespace {

// The content of one line: the comment and the blanks at the end taken out.
std::string_view line_content(std::string_view content) {
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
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

}  // namespace

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::vector<Statement> split_statements(std::string_view text) {
  std::vector<Statement> statements;
  Statement current;
  int line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++line;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = line_content(text.substr(start, end - start));
    start = end + 1;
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
    } else if (is_name_start(c)) {
      kind = Kind::Name;
      while (i + length < text.size() && is_name_char(text[i + length])) ++length;
    } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      length = 2;
    } else if (std::string_view("+-*/^()[],:='").find(c) == std::string_view::npos) {
      fail(at, std::string("unexpected character '") + c + "'");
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
