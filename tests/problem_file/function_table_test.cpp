// The functions of the language are listed once, in the table; the documents that list them for
// the user are checked against it, so that neither names a function the other lacks. A
// document lists them in a sentence that begins "Functions:".
#include "problem_file/function_table.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qiro::problem_file {
namespace {

// The documents that list the functions, in the source tree.
const char* const kDocumentsListingFunctions[] = {"README.md", "man/qiro-expr.1.in"};

std::string source_text(const std::string& path) {
  std::ifstream file(std::string(QIRO_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The names that TEXT lists after "Functions:", up to the full stop that ends the sentence:
// the words followed by a comma, an opening parenthesis or that stop, once the text within
// parentheses ("(natural)", "(nu, x)") is taken out.
std::set<std::string> listed_functions(const std::string& text) {
  const std::size_t start = text.find("Functions:");
  if (start == std::string::npos) return {};
  const std::string rest =
      std::regex_replace(text.substr(start + 10), std::regex(R"(\([^()]*\))"), "()");
  std::smatch stop;
  const std::string sentence =
      std::regex_search(rest, stop, std::regex(R"(\.(\s|$))")) ? rest.substr(0, stop.position(0) + 1)
                                                             : rest;
  static const std::regex name(R"(\b([a-z][a-z0-9]*)\s*[,.(])");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(sentence.begin(), sentence.end(), name);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

std::string shown(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

TEST(FunctionTable, TheDocumentsListExactlyTheTablesFunctions) {
  std::set<std::string> table;
  for (const LanguageFunction& function : language_functions()) table.insert(std::string(function.name));
  for (const char* document : kDocumentsListingFunctions) {
    SCOPED_TRACE(document);
    const std::set<std::string> listed = listed_functions(source_text(document));
    ASSERT_FALSE(listed.empty()) << "no list that begins \"Functions:\"";
    std::set<std::string> missing, unknown;
    for (const std::string& name : table) {
      if (listed.count(name) == 0) missing.insert(name);
    }
    for (const std::string& name : listed) {
      if (table.count(name) == 0) unknown.insert(name);
    }
    EXPECT_TRUE(missing.empty()) << "the table has, the document does not list:" << shown(missing);
    EXPECT_TRUE(unknown.empty()) << "the document lists, the table lacks:" << shown(unknown);
  }
}

TEST(FunctionTable, EachFunctionIsFoundByItsNameAndTakesItsArguments) {
  for (const LanguageFunction& function : language_functions()) {
    SCOPED_TRACE(std::string(function.name));
    EXPECT_EQ(find_language_function(function.name), &function);
    EXPECT_TRUE(function.arity == 1 || function.arity == 2);
    EXPECT_TRUE(function.evaluate == nullptr || function.arity == 2);
  }
  EXPECT_EQ(find_language_function("foo"), nullptr);
}

}  // namespace
}  // namespace qiro::problem_file
