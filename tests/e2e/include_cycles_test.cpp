// No unit of the program or its companions includes itself through others: a header and its
// source count as one unit (src/solver/torvex.hpp and torvex.cpp are the unit
// src/solver/torvex), and an include names the unit it reaches, from src/ or from the folder
// of the including file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/commands.hpp"

namespace qiro::testing {
namespace {

namespace fs = std::filesystem;

using IncludeGraph = std::map<std::string, std::set<std::string>>;

// The unit of PATH, relative to ROOT, without its extension.
std::string unit_of(const fs::path& path, const fs::path& root) {
  return fs::relative(path, root).replace_extension().generic_string();
}

// The units that every .hpp and .cpp below ROOT/FOLDERS includes.
IncludeGraph include_graph(const fs::path& root, const std::vector<std::string>& folders) {
  static const std::regex include(R"re(^#include "([^"]+)")re");
  IncludeGraph graph;
  for (const std::string& folder : folders) {
    if (!fs::exists(root / folder)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".hpp" && file.extension() != ".cpp") continue;
      const std::string unit = unit_of(file, root);
      graph[unit];
      std::ifstream in(file);
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, match, include)) continue;
        for (const fs::path& target :
             {root / "src" / match[1].str(), file.parent_path() / match[1].str()}) {
          if (!fs::exists(target)) continue;
          const std::string included =
              unit_of(fs::weakly_canonical(target), fs::weakly_canonical(root));
          if (included != unit) graph[unit].insert(included);
          break;
        }
      }
    }
  }
  return graph;
}

// The first circle of GRAPH found by a depth-first walk, as the units along it ("a -> b -> a");
// empty when there is none.
std::string first_circle(const IncludeGraph& graph) {
  std::map<std::string, int> state;  // 1 on the walk's path, 2 done
  std::vector<std::string> path;
  std::string circle;
  std::function<void(const std::string&)> walk = [&](const std::string& unit) {
    state[unit] = 1;
    path.push_back(unit);
    const auto edges = graph.find(unit);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (!circle.empty()) break;
        if (state[next] == 1) {
          for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
            circle += *it + " -> ";
          }
          circle += next;
        } else if (state[next] == 0) {
          walk(next);
        }
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, edges] : graph) {
    if (circle.empty() && state[unit] == 0) walk(unit);
  }
  return circle;
}

TEST(Layout, NoUnitIncludesItselfThroughOthers) {
  const IncludeGraph graph = include_graph(QIRO_SOURCE_DIR, {"src", "tools"});
  ASSERT_GT(graph.size(), 50u);
  EXPECT_EQ(first_circle(graph), "");
}

TEST(Layout, ACircleThroughAHeaderAndItsSourceIsFound) {
  const ScratchDirectory tree("qiro-include-circle-");
  const auto write = [&](const std::string& name, const std::string& text) {
    fs::create_directories((tree.path() / name).parent_path());
    std::ofstream(tree.path() / name) << text;
  };
  write("src/a/first.hpp", "#include \"a/second.hpp\"\n");
  write("src/a/first.cpp", "#include \"a/first.hpp\"\n");
  write("src/a/second.hpp", "#pragma once\n");
  write("src/a/second.cpp", "#include \"a/second.hpp\"\n#include \"a/first.hpp\"\n");
  EXPECT_EQ(first_circle(include_graph(tree.path(), {"src"})),
            "src/a/first -> src/a/second -> src/a/first");
  write("src/a/second.cpp", "#include \"second.hpp\"\n");
  EXPECT_EQ(first_circle(include_graph(tree.path(), {"src"})), "");
}

}  // namespace
}  // namespace qiro::testing
