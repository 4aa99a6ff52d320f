// Reading the project's documents (README.md, doc/*.md) as the tests need them: their code
// blocks line by line, the shell command lines that run a program of the project, and their
// links, checked against the files and headings they lead to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qiro::testing {

// One line of a code block, with its line number in the document (from 1).
struct CodeLine {
  int number;
  std::string text;  // without the indentation of an indented block
};

// A fenced block (its info string, "sh" for ```sh) or an indented block (info "indented").
struct CodeBlock {
  std::string info;
  std::vector<CodeLine> lines;
};

// The code blocks of MARKDOWN, in order: fenced by ``` and indented by four blanks after an
// empty line.
std::vector<CodeBlock> code_blocks(std::string_view markdown);

// True when a command of the shell line LINE (the line split at && || ; | & and parentheses,
// variable assignments before a command passed over) is one of the project's programs:
// qiro, qiro-expr, qiro-plot, qiro-example-<name> or qiro-test-<name>, by any path.
bool runs_a_program(std::string_view line);

// The heading anchors of MARKDOWN as GitHub forms them: "## The CSV of `--csv`" gives
// "the-csv-of---csv", a repeated heading the anchor with "-1", "-2", ... added.
std::vector<std::string> heading_anchors(std::string_view markdown);

// The links of the document PAGE that lead nowhere, one text each ("doc/x.md: y.md#z: no
// heading z"): every link whose target is relative (no scheme) must name a file that exists
// beside PAGE, and its part after '#' a heading of that file (or of PAGE itself).
std::vector<std::string> broken_links(const std::filesystem::path& page);

}  // namespace qiro::testing
