// The first stage of the problem-file reader: statements with their comments taken out and
// their continuation lines joined, tokens with the line and column of their first character,
// and the mistakes that the lexer finds or whose place it keeps.
#include "problem_file/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem_file/reading.hpp"

namespace qiro::problem_file {
namespace {

using test_reading::kGoodConditions;
using test_reading::kOne;
using test_reading::Mistake;

TEST(Lexer, StatementsLeaveOutCommentsAndBlankLinesAndJoinContinuedLines) {
  const std::string text =
      "let a = 1  # the first\r\n"
      "\n"
      "   \n"
      "equation 1: y1' = \\\n"
      "  a\n"
      "# only a comment\n"
      "condition 1: y1(A) = 0";
  const std::vector<Statement> statements = split_statements(text);
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0].text, "let a = 1");
  EXPECT_EQ(statements[1].text, "equation 1: y1' =    a");
  EXPECT_EQ(statements[2].text, "condition 1: y1(A) = 0");
  // The joining blank stands just after the line's last character, the continued text where
  // it stands on its own line.
  EXPECT_EQ(statements[1].where[18].line, 4);
  EXPECT_EQ(statements[1].where[18].column, 19);
  EXPECT_EQ(statements[1].where[21].line, 5);
  EXPECT_EQ(statements[1].where[21].column, 3);
  EXPECT_EQ(statements[2].where[0].line, 7);
  EXPECT_EQ(statements[2].where[0].column, 1);
}

TEST(Lexer, AByteOrderMarkIsPassedOverAndACarriageReturnAloneEndsALine) {
  const std::vector<Statement> statements =
      split_statements("\xEF\xBB\xBFlet a = 1\rlet b = 2\r\n\rlet c = 3");
  ASSERT_EQ(statements.size(), 3u);
  const char* const texts[] = {"let a = 1", "let b = 2", "let c = 3"};
  const int lines[] = {1, 2, 4};
  for (std::size_t s = 0; s < statements.size(); ++s) {
    EXPECT_EQ(statements[s].text, texts[s]);
    EXPECT_EQ(statements[s].where[0].line, lines[s]);
    EXPECT_EQ(statements[s].where[0].column, 1);
  }
}

TEST(Lexer, TokensKeepTheirKindTextAndColumn) {
  const std::vector<Statement> statements = split_statements("y1'' = 2.5e-3*x..1 + .5E1 1..3");
  ASSERT_EQ(statements.size(), 1u);
  struct Expected {
    Kind kind;
    const char* text;
    int column;
  };
  const Expected expected[] = {
      {Kind::Name, "y1", 1},      {Kind::Operator, "'", 3},    {Kind::Operator, "'", 4},
      {Kind::Operator, "=", 6},   {Kind::Number, "2.5e-3", 8}, {Kind::Operator, "*", 14},
      {Kind::Name, "x", 15},      {Kind::Operator, "..", 16},  {Kind::Number, "1", 18},
      {Kind::Operator, "+", 20},  {Kind::Number, ".5E1", 22},  {Kind::Number, "1", 27},
      {Kind::Operator, "..", 28}, {Kind::Number, "3", 30},     {Kind::End, "", 31},
  };
  const std::vector<Token> tokens = tokens_of(statements[0]);
  ASSERT_EQ(tokens.size(), std::size(expected));
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(tokens[t].kind, expected[t].kind);
    EXPECT_EQ(tokens[t].text, expected[t].text);
    EXPECT_EQ(tokens[t].at.line, 1);
    EXPECT_EQ(tokens[t].at.column, expected[t].column);
  }
}

TEST(Lexer, EachMistakeNamesItsPlace) {
  const Mistake mistakes[] = {
      {"equation 1: y1'' = x % 2\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:1:22: unexpected character '%'"},
      {"equation 1: y1'' = \\\n  kapa\n" + kGoodConditions, kOne,
       "QIRO-PROBLEM.DAT:2:3: unknown name 'kapa'"},
  };
  test_reading::expect_refused(mistakes);
}

}  // namespace
}  // namespace qiro::problem_file
