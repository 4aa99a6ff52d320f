// The installed qiro. cmake --install puts this build into a temporary prefix whose path holds
// a blank; problem programs built outside the source tree against it, each from a folder with
// its problem file and the CMakeLists.txt of four lines that a user writes
// (find_package(qiro), qiro_add_problem_executable), must behave byte for byte as the programs
// built in the tree from the same files. The Debian package must hold exactly the installed
// files below /usr, say what it is and what it needs, and its programs must run from its
// unpacked tree as the tree's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/commands.hpp"
#include "support/markdown.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

namespace fs = std::filesystem;

// Files that every installation holds, relative to its prefix, beside the static libraries and
// the exported targets.
const std::vector<std::string> kInstalledFiles = {
    "bin/qiro",
    "bin/qiro-plot",
    "include/qiro/problem/probdef.hpp",
    "include/qiro/base/table.hpp",
    QIRO_INSTALL_LIBDIR "/cmake/qiro/qiroConfig.cmake",
    QIRO_INSTALL_LIBDIR "/cmake/qiro/qiroConfigVersion.cmake",
    "share/qiro/examples/bessel/problem.cpp",
    "share/qiro/examples/bessel/QIRO-INPUT.DAT",
    "share/qiro/examples/forced_oscillator/problem.cpp",
    "share/qiro/examples/forced_oscillator/QIRO-INPUT.DAT",
    "share/qiro/examples/foundation_beam/problem.cpp",
    "share/qiro/examples/foundation_beam/QIRO-INPUT.DAT",
    "share/qiro/examples/heat_chain/problem.cpp",
    "share/qiro/examples/heat_chain/QIRO-INPUT.DAT",
    "share/qiro/sample/QIRO-INPUT.DAT",
    "share/doc/qiro/README.md",
    "share/doc/qiro/doc/glossary.md",
    "share/man/man1/qiro.1.gz",
    "share/man/man1/qiro-plot.1.gz",
};

// Files that an installation holds where the build has qiro-expr.
const std::vector<std::string> kProblemFileFiles = {
    "bin/qiro-expr",
    "share/qiro/examples/bessel/QIRO-PROBLEM.DAT",
    "share/qiro/examples/forced_oscillator/QIRO-PROBLEM.DAT",
    "share/qiro/examples/foundation_beam/QIRO-PROBLEM.DAT",
    "share/qiro/examples/heat_chain/QIRO-PROBLEM.DAT",
    "share/qiro/sample/QIRO-PROBLEM.DAT",
    "share/man/man1/qiro-expr.1.gz",
};
constexpr bool kExprBuilt = QIRO_EXPR_BUILT;

// Files that an installation holds where the build has the Python module, below the prefix.
const std::vector<std::string> kPythonFiles = {
    QIRO_PYTHON_INSTALLDIR "/qiro/__init__.py",
    QIRO_PYTHON_INSTALLDIR "/qiro/_errors.py",
    QIRO_PYTHON_INSTALLDIR "/qiro/" QIRO_PYTHON_MODULE_FILE,
};
constexpr bool kPythonBuilt = QIRO_PYTHON_BUILT;
// The files of the libraries that the programs load on demand (METIS, the serial OpenBLAS).
const std::vector<std::string> kLibrariesOnDemand = {QIRO_LIBRARIES_LOADED_ON_DEMAND};

// The folders of the examples below share/qiro/examples.
const std::vector<std::string> kExamples = {"bessel", "forced_oscillator", "foundation_beam",
                                            "heat_chain"};

// The files that an installation of this build holds, beside the static libraries and the
// exported targets.
std::vector<std::string> installed_files() {
  std::vector<std::string> files = kInstalledFiles;
  if (kExprBuilt) files.insert(files.end(), kProblemFileFiles.begin(), kProblemFileFiles.end());
  if (kPythonBuilt) files.insert(files.end(), kPythonFiles.begin(), kPythonFiles.end());
  return files;
}

// What the Python package in PACKAGES (a directory for PYTHONPATH) makes of the sample's
// problem file: every value of the solution in full precision, and where the package is.
std::string python_sample_solution(const fs::path& packages) {
  const std::string script =
      "import sys, qiro; sol = qiro.solve(sys.argv[1], (0.0, 1.0), 10, report=True); "
      "print(qiro.__file__); print([y.tolist() for y in sol.y]); print(repr(sol.report))";
  const std::string problem = std::string(QIRO_SOURCE_DIR) + "/src/problem_file/QIRO-PROBLEM.DAT";
  return checked_command(".", "PYTHONPATH=" + shell_word(packages.string()) + " " +
                                  shell_word(QIRO_PYTHON_EXECUTABLE) + " -c " +
                                  shell_word(script) + " " + shell_word(problem));
}

// Expects the Python package in PACKAGES to be imported from there and to give the numbers
// and the report of the build's own package.
void expect_same_python_solution(const fs::path& packages) {
  const std::string installed = python_sample_solution(packages);
  const std::string tree = python_sample_solution(QIRO_PYTHON_DIR);
  EXPECT_TRUE(installed.starts_with((packages / "qiro/__init__.py").string())) << installed;
  EXPECT_EQ(installed.substr(installed.find('\n')), tree.substr(tree.find('\n')));
}

// The CMakeLists.txt of a folder that holds one problem file, as a user writes it.
std::string user_cmake_lists(const std::string& name) {
  const std::string project = "project(" + name + " CXX)\n";
  const std::string program = "qiro_add_problem_executable(" + name + " problem.cpp)\n";
  return "cmake_minimum_required(VERSION 3.20)\n" + project + "find_package(qiro REQUIRED)\n" +
         program;
}

// The regular files below ROOT, as paths relative to it.
std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(root).string());
  }
  return files;
}

// Installs this build into PREFIX.
void install_build(const fs::path& prefix) {
  checked_command(QIRO_BUILD_DIR,
                  "'" QIRO_CMAKE_COMMAND "' --install . --prefix " + shell_word(prefix.string()));
}

// Builds the program NAME from PROBLEM_FILE in a folder DIRECTORY/NAME of its own, against the
// installation in PREFIX; returns the program's path.
fs::path build_user_program(const fs::path& directory, const std::string& name,
                            const fs::path& problem_file, const fs::path& prefix) {
  const fs::path folder = directory / name;
  fs::create_directories(folder);
  fs::copy_file(problem_file, folder / "problem.cpp");
  std::ofstream(folder / "CMakeLists.txt") << user_cmake_lists(name);
  checked_command(folder, "'" QIRO_CMAKE_COMMAND "' -S . -B build " +
                              shell_word("-DCMAKE_PREFIX_PATH=" + prefix.string()) +
                              " '-DCMAKE_CXX_COMPILER=" QIRO_CXX_COMPILER "'");
  if (::testing::Test::HasFatalFailure()) return {};
  checked_command(folder, "'" QIRO_CMAKE_COMMAND "' --build build");
  return folder / "build" / name;
}

// Runs PROGRAM and REFERENCE on INPUT, with the problem file PROBLEM_FILE when one is given,
// and expects the same bytes on every channel.
void expect_same_run(const std::string& program, const std::string& reference,
                     const std::string& input, const fs::path& problem_file = {}) {
  RunSetup setup;
  setup.input = input;
  if (!problem_file.empty()) {
    setup.prepare = [&](const std::string& directory) {
      fs::copy_file(problem_file, fs::path(directory) / "QIRO-PROBLEM.DAT");
    };
  }
  setup.program = reference;
  const RunResult expected = run_qiro(setup);
  setup.program = program;
  const RunResult result = run_qiro(setup);
  EXPECT_EQ(result.exit_code, expected.exit_code);
  EXPECT_EQ(result.console_output, expected.console_output);
  EXPECT_EQ(result.error_output, expected.error_output);
  EXPECT_EQ(result.report, expected.report);
}

// Runs PLOT and the build's qiro-plot on the report of PROGRAM's run of INPUT and expects the
// same picture and table.
void expect_same_plot(const fs::path& directory, const std::string& plot,
                      const std::string& program, const std::string& input) {
  RunSetup setup;
  setup.input = input;
  setup.program = program;
  const RunResult run = run_qiro(setup);
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  const fs::path folder = directory / "plot";
  fs::create_directories(folder);
  std::ofstream(folder / "QIRO-OUTPUT.DAT", std::ios::binary) << run.report.value_or("");
  checked_command(folder, shell_word(plot) + " -o mine.svg --csv mine.csv");
  checked_command(
      folder, shell_word(build_path("tools/qiro-plot/qiro-plot")) + " -o tree.svg --csv tree.csv");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(file_text(folder / "mine.svg"), file_text(folder / "tree.svg"));
  EXPECT_EQ(file_text(folder / "mine.csv"), file_text(folder / "tree.csv"));
}

TEST(InstalledQiro, ProblemProgramsBuiltOutsideTheTreeRunAsTheTreesOwn) {
  const ScratchDirectory scratch("qiro-install-");
  const fs::path prefix = scratch.path() / "prefix with a blank";
  install_build(prefix);
  if (HasFatalFailure()) return;
  for (const std::string& file : installed_files()) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  // Every manual page opens with its title line, which gives the version of the project.
  for (const auto& page : fs::directory_iterator(prefix / "share/man/man1")) {
    const std::string text = checked_command(".", "gzip -dc " + shell_word(page.path()));
    const std::string title = text.substr(0, text.find('\n'));
    EXPECT_TRUE(title.starts_with(".TH ")) << page.path() << ": " << title;
    EXPECT_NE(title.find(" \"qiro " QIRO_VERSION "\" "), std::string::npos) << title;
  }
  // The documents: the README and every file of doc/ below it, as in the source tree, so that
  // every link between them leads to an installed file and heading.
  const fs::path documents = prefix / "share/doc/qiro";
  for (const auto& entry : fs::directory_iterator(fs::path(QIRO_SOURCE_DIR) / "doc")) {
    EXPECT_TRUE(fs::is_regular_file(documents / "doc" / entry.path().filename())) << entry.path();
  }
  for (const auto& entry : fs::recursive_directory_iterator(documents)) {
    if (entry.path().extension() != ".md") continue;
    for (const std::string& broken : broken_links(entry.path())) ADD_FAILURE() << broken;
  }

  // The examples from their installed folders, and a problem that writes outside a table,
  // whose stop travels from the problem file through the installed libraries.
  struct UserProgram {
    std::string name;
    fs::path problem_file;
    std::string in_tree_program;
    std::string input;
  };
  const fs::path examples = prefix / "share/qiro/examples";
  const auto example = [&](const std::string& name, const std::string& folder) {
    return UserProgram{name, examples / folder / "problem.cpp", "qiro-example-" + folder,
                       file_text(examples / folder / "QIRO-INPUT.DAT")};
  };
  const std::vector<UserProgram> programs = {
      example("beam", "foundation_beam"),
      example("oscillator", "forced_oscillator"),
      example("heat_chain", "heat_chain"),
      example("bessel", "bessel"),
      {"writes_outside", fs::path(QIRO_SOURCE_DIR) / "tests/test_problems/writes_outside.cpp",
       "qiro-test-writes_outside", input_with("1 2 2 2 10 0 1", "2", "0")},
  };
  for (const UserProgram& program : programs) {
    SCOPED_TRACE(program.name);
    const fs::path built =
        build_user_program(scratch.path(), program.name, program.problem_file, prefix);
    if (HasFatalFailure()) return;
    expect_same_run(built.string(), program.in_tree_program, program.input);
    EXPECT_EQ(checked_command(scratch.path(), shell_word(built.string()) + " --version"),
              program.name + " " QIRO_VERSION "\r\n");
  }

  // The installed programs themselves; qiro-expr on the problem files of the sample and of
  // every example.
  if (kExprBuilt) {
    expect_same_run((prefix / "bin/qiro-expr").string(), "qiro-expr", sample_input(),
                    prefix / "share/qiro/sample/QIRO-PROBLEM.DAT");
    for (const std::string& folder : kExamples) {
      SCOPED_TRACE(folder);
      expect_same_run((prefix / "bin/qiro-expr").string(), "qiro-expr",
                      file_text(examples / folder / "QIRO-INPUT.DAT"),
                      examples / folder / "QIRO-PROBLEM.DAT");
    }
  }
  if (kPythonBuilt) expect_same_python_solution(prefix / QIRO_PYTHON_INSTALLDIR);
  expect_same_run((prefix / "bin/qiro").string(), "qiro", sample_input());
  EXPECT_EQ(
      checked_command(scratch.path(), shell_word((prefix / "bin/qiro").string()) + " --version"),
      "qiro " QIRO_VERSION "\r\n");
  expect_same_plot(scratch.path(), (prefix / "bin/qiro-plot").string(), "qiro", sample_input());
}

// The fields NAMES of the control file of the package PACKAGE.
std::string control_fields(const fs::path& package, const std::string& names) {
  return checked_command(".", "dpkg-deb -f " + shell_word(package.string()) + " " + names);
}

// The regular files that the package PACKAGE holds, as paths below /usr.
std::set<std::string> packaged_files(const fs::path& package) {
  std::istringstream listing(checked_command(".", "dpkg-deb -c " + shell_word(package.string())));
  std::set<std::string> files;
  for (std::string line; std::getline(listing, line);) {
    const std::size_t path = line.find(" ./usr/");
    if (line.starts_with("-") && path != std::string::npos) {
      files.insert(line.substr(path + std::string(" ./usr/").size()));
    }
  }
  return files;
}

// The names of the packages in the value of a relation field ("a (>= 1), b | c").
std::set<std::string> package_names(const std::string& relations) {
  std::set<std::string> names;
  std::string relation;
  for (const char c : relations + ",") {
    if (c != ',' && c != '|') {
      relation += c;
      continue;
    }
    std::istringstream words(relation);
    if (std::string name; words >> name) names.insert(name);
    relation.clear();
  }
  return names;
}

// PATH without a leading /usr: the same file on a system whose /lib is /usr/lib.
std::string merged_path(const std::string& path) {
  return path.starts_with("/usr/") ? path.substr(4) : path;
}

// The files of the shared libraries that the program PROGRAM needs (its NEEDED entries), as
// the dynamic loader finds them.
std::vector<std::string> needed_libraries(const fs::path& program) {
  const std::string shown = shell_word(program.string());
  std::istringstream dynamic(checked_command(".", "readelf -d " + shown));
  std::istringstream loaded(checked_command(".", "ldd " + shown));
  std::map<std::string, std::string> found;  // name => path
  for (std::string line; std::getline(loaded, line);) {
    std::istringstream words(line);
    std::string name, arrow, path;
    if (!(words >> name >> arrow)) continue;
    if (arrow == "=>" && words >> path) {
      found[name] = path;
    } else if (name.starts_with("/")) {
      found[fs::path(name).filename().string()] = name;  // the dynamic loader, by its path
    }
  }
  std::vector<std::string> libraries;
  for (std::string line; std::getline(dynamic, line);) {
    const std::size_t needed = line.find("(NEEDED)");
    if (needed == std::string::npos) continue;
    const std::size_t start = line.find('[', needed) + 1;
    const std::string name = line.substr(start, line.find(']', start) - start);
    EXPECT_TRUE(found.contains(name)) << program << " needs " << name;
    libraries.push_back(found[name]);
  }
  return libraries;
}

// Whether DEPENDS admits the package OWNER: it names OWNER, or the library package of which
// OWNER is one of Debian's flavours (libopenblas0 for libopenblas0-pthread, the BLAS chosen
// through the system's alternatives).
bool depends_on(const std::set<std::string>& depends, const std::string& owner) {
  return std::any_of(depends.begin(), depends.end(), [&](const std::string& name) {
    return name == owner || owner.rfind(name + "-", 0) == 0;
  });
}

// The installed packages that hold the file LIBRARY, or, where LIBRARY is a link that no
// package holds (a library chosen through the system's alternatives), the file it leads to.
std::set<std::string> library_packages(const std::string& library) {
  std::set<std::string> packages;
  for (const std::string& file : {library, fs::weakly_canonical(library).string()}) {
    const std::string name = fs::path(file).filename().string();
    std::istringstream owners(checked_command(".", "dpkg -S " + shell_word("*/" + name)));
    for (std::string line; std::getline(owners, line);) {
      const std::size_t colon = line.find(": /");
      if (colon == std::string::npos || merged_path(line.substr(colon + 2)) != merged_path(file)) {
        continue;
      }
      std::istringstream names(line.substr(0, colon));
      for (std::string owner; std::getline(names >> std::ws, owner, ',');) {
        packages.insert(owner.substr(0, owner.find(':')));
      }
    }
    if (!packages.empty()) break;
  }
  EXPECT_FALSE(packages.empty()) << "no package holds " << library;
  return packages;
}

TEST(DebianPackage, HoldsTheInstalledFilesAndItsProgramsRunFromItsTree) {
  if (std::system("{ command -v dpkg-deb && command -v dpkg-shlibdeps && command -v file &&"
                  " command -v readelf; } > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "making and checking the package needs dpkg-deb, dpkg-shlibdeps, file and"
                    " readelf (Debian: dpkg-dev, file)";
  }
  const ScratchDirectory scratch("qiro-package-");
  const fs::path packages = scratch.path() / "packages";
  checked_command(QIRO_BUILD_DIR, "'" QIRO_CPACK_COMMAND "' -G DEB --config CPackConfig.cmake -B " +
                                      shell_word(packages.string()));
  std::string architecture = checked_command(".", "dpkg --print-architecture");
  if (HasFatalFailure()) return;
  architecture.erase(architecture.find_last_not_of('\n') + 1);
  const fs::path package = packages / ("qiro_" QIRO_VERSION "_" + architecture + ".deb");
  ASSERT_TRUE(fs::is_regular_file(package)) << package;

  EXPECT_EQ(control_fields(package, "Package Version Architecture Section"),
            "Package: qiro\nVersion: " QIRO_VERSION "\nArchitecture: " + architecture +
                "\nSection: math\n");
  // Every shared library that a program of the package needs is held by a package it
  // depends on.
  const std::set<std::string> depends = package_names(control_fields(package, "Depends"));
  const fs::path root = scratch.path() / "root";
  checked_command(scratch.path(), "dpkg-deb -x " + shell_word(package.string()) + " root");
  if (HasFatalFailure()) return;
  int libraries = 0;
  std::vector<fs::path> binaries;
  for (const auto& program : fs::directory_iterator(root / "usr/bin")) binaries.push_back(program);
  if (kPythonBuilt) {
    binaries.push_back(root / "usr" / QIRO_PYTHON_INSTALLDIR / "qiro" / QIRO_PYTHON_MODULE_FILE);
  }
  for (const fs::path& program : binaries) {
    for (const std::string& library : needed_libraries(program)) {
      ++libraries;
      for (const std::string& owner : library_packages(library)) {
        EXPECT_TRUE(depends_on(depends, owner))
            << program.filename() << " needs " << library << " of " << owner << ", not in "
            << ::testing::PrintToString(depends);
      }
    }
  }
  EXPECT_GT(libraries, 0);
  // And so is every library that the programs load when a multifrontal solve first needs it.
  for (const std::string& library : kLibrariesOnDemand) {
    for (const std::string& owner : library_packages(library)) {
      EXPECT_TRUE(depends_on(depends, owner))
          << "the programs load " << library << " of " << owner << ", not in "
          << ::testing::PrintToString(depends);
    }
  }
  EXPECT_NE(control_fields(package, "Maintainer"), "\n");
  // A summary line of at most 80 characters, then the long description, each of its lines
  // starting with a blank.
  std::istringstream description(control_fields(package, "Description"));
  std::string line;
  std::getline(description, line);
  EXPECT_TRUE(line.size() > 1 && line.size() <= 80) << line;
  int long_lines = 0;
  for (; std::getline(description, line); ++long_lines) {
    EXPECT_TRUE(line.starts_with(" ") && line.size() <= 80) << line;
  }
  EXPECT_GT(long_lines, 0);

  // Exactly the files that cmake --install installs, below /usr.
  const fs::path installed = scratch.path() / "installed";
  install_build(installed);
  if (HasFatalFailure()) return;
  const std::set<std::string> files = packaged_files(package);
  EXPECT_EQ(files, files_below(installed));
  for (const std::string& file : installed_files()) EXPECT_TRUE(files.contains(file)) << file;

  expect_same_run((root / "usr/bin/qiro").string(), "qiro", sample_input());
  if (kExprBuilt) {
    expect_same_run((root / "usr/bin/qiro-expr").string(), "qiro-expr", sample_input(),
                    root / "usr/share/qiro/sample/QIRO-PROBLEM.DAT");
  }
  expect_same_plot(scratch.path(), (root / "usr/bin/qiro-plot").string(), "qiro", sample_input());
  if (kPythonBuilt) expect_same_python_solution(root / "usr" / QIRO_PYTHON_INSTALLDIR);
}

}  // namespace
}  // namespace qiro::testing
