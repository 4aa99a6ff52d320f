/*
 * Scans Markdown line by line with a few rules rather than a full parser. Code extraction keeps
 * the line numbers of the document, while headings and links are looked for in prose_of's copy,
 * where code lines are blank, so a "# comment" in a shell block is not taken for a heading.
 * broken_links joins the parts: it strips code, finds the link targets, then compares their
 * fragments with the heading_anchors of the file they lead to.
 */
#include "support/markdown.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include "support/commands.hpp"

namespace qiro::testing {

namespace fs = std::filesystem;

namespace {

// A final LF adds no empty line, but empty lines between others are kept, so index + 1 is the line
// number in the document.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_fence(const std::string& line) { return line.starts_with("```"); }

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// The text of MARKDOWN outside its code blocks, code blocks replaced by empty lines.
std::string prose_of(std::string_view markdown) {
  std::string prose;
  bool fenced = false;
  for (const std::string& line : lines_of(markdown)) {
    if (is_fence(line)) fenced = !fenced;
    // A closing fence has already set fenced to false, so is_fence is asked again to blank that
    // line as well.
    prose += fenced || is_fence(line) || line.starts_with("    ") ? "" : line;
    prose += '\n';
  }
  return prose;
}

// The words of a shell line split at the operators that start a new command, quotes kept.
std::vector<std::vector<std::string>> commands_of(std::string_view line) {
  std::vector<std::vector<std::string>> commands(1);
  std::string word;
  char quote = 0;
  const auto end_word = [&] {
    if (!word.empty()) commands.back().push_back(word);
    word.clear();
  };
  for (const char c : line) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      word += c;
    } else if (c == '#' && word.empty()) {
      // A comment starts at '#' only where a word would start; "a#b" stays one word.
      break;
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (std::string_view("&|;()").find(c) != std::string_view::npos) {
      end_word();
      // The second character of "&&" finds the new command still empty and adds no other. A
      // trailing operator leaves an empty command at the end, which callers must allow for.
      if (!commands.back().empty()) commands.emplace_back();
    } else {
      word += c;
    }
  }
  end_word();
  return commands;
}

bool names_a_program(const std::string& word) {
  const std::string name = fs::path(word).filename().string();
  return name == "qiro" || name == "qiro-expr" || name == "qiro-plot" ||
         name.starts_with("qiro-example-") || name.starts_with("qiro-test-");
}

bool is_assignment(const std::string& word) {
  const std::size_t equals = word.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (std::size_t i = 0; i < equals; ++i) {
    if (!(std::isalnum(static_cast<unsigned char>(word[i])) || word[i] == '_')) return false;
  }
  return true;
}

std::string anchor_of(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 on, the parts of UTF-8 letters, pass unchanged. Other punctuation vanishes
    // while the blanks around it stay, so "A & B" gives "a--b".
    if (u >= 0x80 || std::isalnum(u) || c == '-' || c == '_') {
      anchor += static_cast<char>(u < 0x80 ? std::tolower(u) : u);
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

}  // namespace

std::vector<CodeBlock> code_blocks(std::string_view markdown) {
  std::vector<CodeBlock> blocks;
  const std::vector<std::string> lines = lines_of(markdown);
  bool fenced = false;
  bool indented = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (fenced) {
      if (is_fence(line)) {
        fenced = false;
      } else {
        blocks.back().lines.push_back({number, line});
      }
      continue;
    }
    if (is_fence(line)) {
      fenced = true;
      indented = false;
      blocks.push_back({trimmed(std::string_view(line).substr(3)), {}});
      continue;
    }
    const bool code_line = line.starts_with("    ");
    // Four blanks open a block only after a blank line, so the continuation lines of a paragraph
    // are not code. Blank lines leave indented set, and the block goes on after them; one shorter
    // than four blanks is not recorded, which leaves a gap in the numbers.
    if (code_line && (indented || (i > 0 && is_blank(lines[i - 1])))) {
      if (!indented) blocks.push_back({"indented", {}});
      indented = true;
      blocks.back().lines.push_back({number, line.substr(4)});
    } else if (!is_blank(line)) {
      indented = false;
    }
  }
  return blocks;
}

bool runs_a_program(std::string_view line) {
  for (const std::vector<std::string>& command : commands_of(line)) {
    // For "A=1 B=2 build/qiro x", first stops at 2 and the name is tested there, not among the
    // arguments.
    std::size_t first = 0;
    while (first < command.size() && is_assignment(command[first])) ++first;
    if (first < command.size() && names_a_program(command[first])) return true;
  }
  return false;
}

std::vector<std::string> heading_anchors(std::string_view markdown) {
  std::vector<std::string> anchors;
  std::map<std::string, int> seen;
  static const std::regex heading(R"(^#{1,6}\s+(.*?)\s*#*\s*$)");
  for (const std::string& line : lines_of(prose_of(markdown))) {
    std::smatch match;
    if (!std::regex_match(line, match, heading)) continue;
    const std::string anchor = anchor_of(match[1].str());
    // The count before this heading: three headings "Notes" give notes, notes-1 and notes-2.
    const int repeats = seen[anchor]++;
    anchors.push_back(repeats == 0 ? anchor : anchor + "-" + std::to_string(repeats));
  }
  return anchors;
}

std::vector<std::string> broken_links(const fs::path& page) {
  std::vector<std::string> broken;
  const std::string text = file_text(page);
  // Code spans may run over a line end; what they hold is no link.
  const std::string prose =
      std::regex_replace(prose_of(text), std::regex("`[^`]*`"), std::string("``"));
  static const std::regex link(R"(\]\(([^)\s]+)(\s+"[^"]*")?\))");
  static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
  // The iterator and its matches point into prose, which therefore has to be a named string that
  // outlives the loop.
  for (auto it = std::sregex_iterator(prose.begin(), prose.end(), link);
       it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1].str();
    if (std::regex_search(target, scheme)) continue;
    const std::size_t hash = target.find('#');
    // For "#usage" the file part is empty and the page itself is searched; without '#', hash is
    // npos and substr takes the whole target.
    const std::string file = target.substr(0, hash);
    const fs::path leads_to = file.empty() ? page : page.parent_path() / file;
    const std::string shown = page.filename().string() + ": " + target;
    if (!fs::exists(leads_to)) {
      broken.push_back(shown + ": no such file");
      continue;
    }
    if (hash == std::string::npos) continue;
    const std::string anchor = target.substr(hash + 1);
    const std::vector<std::string> anchors = heading_anchors(file_text(leads_to));
    if (std::find(anchors.begin(), anchors.end(), anchor) == anchors.end()) {
      broken.push_back(shown + ": no heading " + anchor);
    }
  }
  return broken;
}

}  // namespace qiro::testing
