// The README's commands and the documents' links. Every command line of a ```sh block of
// README.md is run, in the README's order, as one shell session in a fresh directory whose path
// holds a blank, laid out as the top of the source tree (build leads to this build; examples
// and sample are copies): the walk-through writes its own files, so the session needs nothing
// else. Lines that build, install or package (cmake, ctest, cpack, the installation of the
// packages) are what this build has already done, and are left out. Every line must end with
// exit status 0, or with the status it names in a trailing "# exits with status N". A line that
// runs a program of the project anywhere else than in a ```sh block, or after a build step on
// the same line, is a command the session cannot check, and fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/commands.hpp"
#include "support/markdown.hpp"

namespace qiro::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kReadme = fs::path(QIRO_SOURCE_DIR) / "README.md";

bool is_shell_block(const CodeBlock& block) {
  static const std::set<std::string> shells = {"sh", "bash", "shell"};
  return shells.contains(block.info);
}

// True when LINE begins with a step of building, installing or packaging.
bool is_build_line(const std::string& line) {
  static const std::regex build(
      R"(^\s*(cmake|ctest|cpack|sudo|apt|apt-get|scripts/install-dependencies\.sh|bash \.ci/run)\b)");
  return std::regex_search(line, build);
}

// The delimiter of the here-document that LINE opens, or "".
std::string here_document_end(const std::string& line) {
  static const std::regex opens(R"(<<-?\s*(['"]?)([A-Za-z_][A-Za-z0-9_]*)\1)");
  std::smatch match;
  return std::regex_search(line, match, opens) ? match[2].str() : "";
}

// LINE as the session runs it: the line itself, or, where it names the status it ends with,
// the line with a check of that status.
std::string session_line(const CodeLine& line) {
  static const std::regex names_status(R"(^(.*?)\s*#\s*exits with status ([0-9]+)\s*$)");
  std::smatch match;
  if (!std::regex_match(line.text, match, names_status)) return line.text;
  const std::string expected = match[2].str();
  const std::string where = "README line " + std::to_string(line.number);
  return "if " + match[1].str() + "; then status=0; else status=$?; fi; [ $status -eq " +
         expected + " ] || { echo '" + where + ": exit status '$status', not " + expected +
         "' >&2; exit 1; }";
}

// The session: one script line per README line, so that the shell's line numbers are the
// README's; the lines left out stay empty.
struct Session {
  std::vector<std::string> script;
  std::vector<int> program_lines;  // README lines that run a program of the project
  std::vector<std::string> faults;
};

Session readme_session(const std::string& readme) {
  Session session;
  session.script.assign(static_cast<std::size_t>(std::count(readme.begin(), readme.end(), '\n')) +
                            1,
                        "");
  for (const CodeBlock& block : code_blocks(readme)) {
    const bool shell = is_shell_block(block);
    std::string document_end;
    bool continued = false;
    for (const CodeLine& line : block.lines) {
      std::string& slot = session.script[static_cast<std::size_t>(line.number - 1)];
      if (!document_end.empty() || continued) {
        if (line.text == document_end) document_end.clear();
        continued = document_end.empty() && line.text.ends_with("\\");
        slot = line.text;
        continue;
      }
      const bool program = runs_a_program(line.text);
      const std::string where = "README line " + std::to_string(line.number) + ": ";
      if (program) session.program_lines.push_back(line.number);
      if (!shell) {
        if (program) session.faults.push_back(where + "a program runs outside a ```sh block");
        continue;
      }
      if (is_build_line(line.text)) {
        if (program) session.faults.push_back(where + "a program runs after a build step");
        continue;
      }
      slot = session_line(line);
      document_end = here_document_end(line.text);
      continued = line.text.ends_with("\\");
    }
  }
  return session;
}

TEST(Readme, EveryCommandLineThatRunsAProgramRunsAsTheWalkThroughSays) {
  if (!QIRO_EXPR_BUILT) GTEST_SKIP() << "the walk-through runs qiro-expr, which is not built";
  const Session session = readme_session(file_text(kReadme));
  for (const std::string& fault : session.faults) ADD_FAILURE() << fault;
  ASSERT_FALSE(session.program_lines.empty()) << "no command line of the README runs a program";

  const ScratchDirectory scratch("qiro-readme-");
  const fs::path top = scratch.path() / "source tree";
  fs::create_directories(top);
  fs::create_directory_symlink(QIRO_BUILD_DIR, top / "build");
  for (const char* folder : {"examples", "sample"}) {
    fs::copy(fs::path(QIRO_SOURCE_DIR) / folder, top / folder, fs::copy_options::recursive);
  }
  const fs::path script = scratch.path() / "readme session.sh";
  std::ofstream out(script);
  for (const std::string& line : session.script) out << line << "\n";
  out.close();

  const std::string run = "HOME=" + shell_word(top.string()) +
                          " bash -c 'set -eE -o pipefail; trap \"echo README line \\$LINENO: exit "
                          "status \\$? >&2\" ERR; . \"$0\"; echo session-complete' " +
                          shell_word(script.string());
  const CommandResult result = run_command(top, run);
  EXPECT_EQ(result.status, 0) << result.errors << "\n" << result.output;
  EXPECT_TRUE(result.output.ends_with("session-complete\n")) << result.output;
}

TEST(Documents, EveryRelativeLinkLeadsToAFileAndAHeading) {
  std::vector<fs::path> pages = {kReadme};
  for (const auto& entry : fs::directory_iterator(fs::path(QIRO_SOURCE_DIR) / "doc")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  for (const fs::path& page : pages) {
    for (const std::string& broken : broken_links(page)) ADD_FAILURE() << broken;
  }
}

// The readers of the tests above, on documents whose reading is known.
TEST(DocumentReading, FindsCodeBlocksAndTheCommandsThatRunAProgram) {
  const std::string markdown =
      "# Title\n"
      "\n"
      "```sh\n"
      "qiro-expr --csv a.csv < /dev/null\n"
      "```\n"
      "Text with `qiro` in a span.\n"
      "\n"
      "    cd run && ../build/qiro < /dev/null\n"
      "    more\n"
      "- a list item\n"
      "    continued, not code\n"
      "```text\n"
      "qiro 1.0.0\n"
      "```\n";
  const std::vector<CodeBlock> blocks = code_blocks(markdown);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].info, "sh");
  ASSERT_EQ(blocks[0].lines.size(), 1u);
  EXPECT_EQ(blocks[0].lines[0].number, 4);
  EXPECT_EQ(blocks[1].info, "indented");
  ASSERT_EQ(blocks[1].lines.size(), 2u);
  EXPECT_EQ(blocks[1].lines[0].text, "cd run && ../build/qiro < /dev/null");
  EXPECT_EQ(blocks[1].lines[1].number, 9);
  EXPECT_EQ(blocks[2].info, "text");

  const struct {
    const char* line;
    bool runs;
  } cases[] = {
      {"qiro-expr --csv a.csv < /dev/null", true},
      {"cd run && ../build/qiro < /dev/null", true},
      {"OMP_NUM_THREADS=2 qiro-example-bessel", true},
      {"(cd x; build/tools/qiro-plot/qiro-plot a.csv -o a.svg)", true},
      {"ls | qiro-test-singular", true},
      {"cmake --build build --target qiro-plot", false},
      {"cat qiro.1 QIRO-OUTPUT.DAT", false},
      {"echo qiro", false},
      {"sed 's/a/b/' QIRO-PROBLEM.DAT # then qiro", false},
      {"echo 'a && qiro'", false},
  };
  for (const auto& c : cases) EXPECT_EQ(runs_a_program(c.line), c.runs) << c.line;
}

TEST(DocumentReading, FormsHeadingAnchorsAsGitHubDoes) {
  const std::vector<std::string> anchors = heading_anchors(
      "# Running a problem\n## The CSV of `--csv`\n## 5. Build and run\n"
      "```sh\n# not a heading\n```\n## Exit codes\n## Exit codes\n#no heading\n");
  const std::vector<std::string> expected = {"running-a-problem", "the-csv-of---csv",
                                             "5-build-and-run", "exit-codes", "exit-codes-1"};
  EXPECT_EQ(anchors, expected);
}

}  // namespace
}  // namespace qiro::testing
