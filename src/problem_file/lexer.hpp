// The first stage of the problem-file reader: the file split into statements, each statement
// into tokens, every token with the line and column where it stands; and the messages of every
// mistake, which name the file and, where the mistake lies in one place, its line and column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiro::problem_file {

inline constexpr const char* kProblemFileName = "QIRO-PROBLEM.DAT";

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

// Splits the file TEXT into statements: one per line, comments ('#' to the end of the line)
// taken out, a line that ends in a backslash joined to the next; blank statements are left out.
std::vector<Statement> split_statements(std::string_view text);

// The tokens of STATEMENT: numbers, names, the operators + - * / ^ ( ) [ ] , : = ' and "..",
// closed by an End token just after the last character.
std::vector<Token> tokens_of(const Statement& statement);

bool is_digit(char c);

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
