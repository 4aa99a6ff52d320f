// The first stage of the problem-file reader: the file split into statements, each statement
// into tokens, every token with the line and column where it stands; and the messages of every
// mistake, which name the file and, where the mistake lies in one place, its line and column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiro::problem_file {

inline constexpr const char* kProblemFileName = "QIRO-PROBLEM.DAT";

// The UTF-8 byte-order mark, which an editor may put at the start of the file: passed over.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Position {
  int line;
  int column;
};

// One statement: its text, continuation lines joined, and where each character stands.
struct Statement {
  std::string text;
  std::vector<Position> where;
};

enum class Kind { Number, Name, Operator, End };

struct Token {
  Kind kind;
  std::string text;
  Position at;
  std::size_t offset;  // in the statement's text
};

// Throw RunRejected with MESSAGE, naming the file; the file and LINE; the file and AT.
[[noreturn]] void fail_file(const std::string& message);
[[noreturn]] void fail_line(int line, const std::string& message);
[[noreturn]] void fail(Position at, const std::string& message);

// The most characters of an expression that a message quotes.
inline constexpr std::size_t kMaxQuotedLength = 120;

// TEXT as a message quotes it: whole when it is short, otherwise its first kMaxQuotedLength
// characters followed by "... (12345 characters)".
std::string quoted_excerpt(std::string_view text);

// Splits the file TEXT into statements: one per line, comments ('#' to the end of the line)
// taken out, a line that ends in a backslash joined to the next; blank statements are left out.
// A line ends at LF, CR LF or a CR alone; a byte-order mark at the start is passed over.
std::vector<Statement> split_statements(std::string_view text);

// The tokens of STATEMENT: numbers, names, the operators + - * / ^ ( ) [ ] , : = ' and "..",
// closed by an End token just after the last character.
std::vector<Token> tokens_of(const Statement& statement);

bool is_digit(char c);

// The character that starts at text[i] as a message shows it, never raw: 'c' for a printable
// ASCII character, \x1b for a control byte, U+2032 for any other character of UTF-8 (with the
// character of the language meant, where it looks like one: "U+2032, a typographic prime:
// write '"), and \xff for a byte that starts no character of UTF-8.
std::string character_shown(std::string_view text, std::size_t i);

// The code point of the UTF-8 sequence that starts at text[i]; none for a byte that starts no
// well-formed sequence (an overlong form, a surrogate, a sequence cut short).
std::optional<char32_t> utf8_character(std::string_view text, std::size_t i);

// The tokens of one statement, read from the first to the End token.
class TokenStream {
 public:
  TokenStream(const Statement& statement, std::vector<Token> tokens)
      : statement_(statement), tokens_(std::move(tokens)) {}

  const Token& peek() const { return tokens_[next_]; }
  const Token& take() { return tokens_[next_++]; }
  void skip() { ++next_; }
  // True when the next token is the operator or name TEXT.
  bool is(const char* text) const;
  // Takes the next token, which must be TEXT; fails naming what stands there instead.
  const Token& expect(const char* text);
  // Fails unless every token has been read.
  void expect_end() const;
  // Moves to the parenthesis that closes the one before the next token.
  void skip_to_closing();
  std::size_t mark() const { return next_; }
  void rewind(std::size_t mark) { next_ = mark; }
  void finish() { next_ = tokens_.size() - 1; }
  // The statement's text between two offsets, without the blanks around it.
  std::string text_between(std::size_t first, std::size_t last) const;

 private:
  const Statement& statement_;
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
};

}  // namespace qiro::problem_file
