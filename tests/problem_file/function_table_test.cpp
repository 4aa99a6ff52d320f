// The functions of the language are listed once, in the table; the documents that list them for
// the user are checked against it, so that neither names a function the other lacks: the
// language's reference (a table whose first column names the functions, after the line that
// begins "- Functions") and the manual page (its section "Functions", one .TP entry per row).
#include "problem_file/function_table.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qiro::problem_file {
namespace {

std::string source_text(const std::string& path) {
  std::ifstream file(std::string(QIRO_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of TEXT after the first that begins with START, up to the first after it that
// matches END.
std::string section(const std::string& text, const std::string& start, const std::regex& end) {
  std::istringstream lines(text);
  std::string line, found;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside) {
      inside = line.rfind(start, 0) == 0;
      continue;
    }
    if (std::regex_search(line, end)) break;
    found += line + "\n";
  }
  return found;
}

// Every match of the first group of PATTERN in TEXT.
std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The functions of the reference's table: the names in code spans of each row's first cell.
std::set<std::string> listed_in_reference(const std::string& text) {
  const std::string table = section(text, "- Functions", std::regex(R"(^#)"));
  std::set<std::string> names;
  for (const std::string& cell : matches(table, std::regex(R"((?:^|\n)\|([^|]*)\|)"))) {
    for (const std::string& name : matches(cell, std::regex(R"(`([a-z][a-z0-9]*)`)"))) {
      names.insert(name);
    }
  }
  names.erase("function");
  return names;
}

// The functions of the manual page: the words outside quotes of each .BR line that follows a
// .TP in the section "Functions".
std::set<std::string> listed_in_manual(const std::string& text) {
  const std::string entries = section(text, ".SS Functions", std::regex(R"(^\.S[SH] )"));
  std::set<std::string> names;
  for (const std::string& line : matches(entries, std::regex(R"(\.TP\n\.BR ([^\n]*))"))) {
    const std::string unquoted = std::regex_replace(line, std::regex(R"("[^"]*")"), " ");
    for (const std::string& name : matches(unquoted, std::regex(R"(\b([a-z][a-z0-9]*)\b)"))) {
      names.insert(name);
    }
  }
  return names;
}

struct ListingDocument {
  const char* path;
  std::set<std::string> (*listed)(const std::string& text);
};

// The documents that list the functions, in the source tree.
const ListingDocument kDocumentsListingFunctions[] = {
    {"doc/problem-files.md", listed_in_reference},
    {"man/qiro-expr.1.in", listed_in_manual},
};

std::string shown(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

TEST(FunctionTable, TheDocumentsListExactlyTheTablesFunctions) {
  std::set<std::string> table;
  for (const LanguageFunction& function : language_functions()) table.insert(std::string(function.name));
  for (const ListingDocument& document : kDocumentsListingFunctions) {
    SCOPED_TRACE(document.path);
    const std::set<std::string> listed = document.listed(source_text(document.path));
    ASSERT_FALSE(listed.empty()) << "no list of the functions";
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
