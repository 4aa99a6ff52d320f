// The example problems of examples/ end to end: each program runs with its own input file and
// with other rules, sizes and parameters, and every printed value is compared with the exact
// solution.
//
// A printed value may differ from the exact one by the method's error and by its rounding to
// five digits. The error bound of each case is twice the largest error of the computed
// solution (before printing) measured for that example, rule and N; the accuracy table
// (scripts/accuracy.py) shows the errors falling at the orders 2 and 4 of the two rules. Where
// the method's error lies far below the printed digits the case checks that every printed
// digit is right.
//
// A user's problem file outside the source tree builds into qiro with -DQIRO_PROBLEM: the last
// test configures and builds this source tree into a temporary directory with one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/commands.hpp"
#include "support/exact_solutions.hpp"
#include "support/result_tables.hpp"
#include "support/run_qiro.hpp"

namespace qiro::testing {
namespace {

// y_j^(k)(x) of an exact solution.
using ExactSolution = std::function<double(int j, int k, double x)>;

// Heat chain of R cells: y_j = cos(x + j pi / R).
ExactSolution heat_chain(int R) {
  return [R](int j, int k, double x) {
    const double phase = x + j * std::numbers::pi / R;
    return k == 0 ? std::cos(phase) : -std::sin(phase);
  };
}

// Bessel's equation of order nu: the cylinder function u with u(A) = 1 and u'(A) = 0, from
// C'_nu(x) = (nu / x) C_nu(x) - C_{nu+1}(x) for both kinds C = J, Y.
ExactSolution bessel(double nu, double A) {
  const auto dJ = [nu](double x) {
    return nu / x * std::cyl_bessel_j(nu, x) - std::cyl_bessel_j(nu + 1, x);
  };
  const auto dY = [nu](double x) {
    return nu / x * std::cyl_neumann(nu, x) - std::cyl_neumann(nu + 1, x);
  };
  const double a = std::numbers::pi * A / 2 * dY(A);
  const double b = -std::numbers::pi * A / 2 * dJ(A);
  return [=](int /*j*/, int k, double x) {
    const double u = a * std::cyl_bessel_j(nu, x) + b * std::cyl_neumann(nu, x);
    const double du = a * dJ(x) + b * dY(x);
    if (k == 0) return u;
    if (k == 1) return du;
    return -du / x - (1 - nu * nu / (x * x)) * u;
  };
}

// Half a unit in the fifth significant digit of a printed value: its rounding.
double printed_rounding(double value) {
  if (value == 0) return 0;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
  return 0.5 * std::pow(10.0, exponent - 5);
}

struct Grid {
  int MDL;
  int N;
  double A;
  double B;
};

struct Case {
  std::string example;
  std::string input;  // the example's own input file when empty
  Grid grid;          // as the input sets it
  ExactSolution exact;
  int printed_per_node;  // sum over the unknowns of (number of printed orders)
  double error_bound;    // of the method, before rounding
};

// An input file for one run; the rest of the record group 2 and the arrays as given.
std::string input_file(int R, int T, int MPT, const Grid& grid, const std::string& orders,
                       const std::string& aux) {
  char sizes[160];
  std::snprintf(sizes, sizeof sizes, "%d %d %d %d %d %.17g %.17g", R, T, MPT, grid.MDL, grid.N,
                grid.A, grid.B);
  return std::string("R T MPT MDL N A B\n") + sizes + "\norders\n" + orders + "\naux\n" + aux +
         "\n";
}

std::string oscillator_input(const Grid& grid) { return input_file(1, 2, 2, grid, "2", "0"); }
std::string beam_input(const Grid& grid) { return input_file(2, 4, 4, grid, "0 4", "0 0"); }
std::string bessel_input(const Grid& grid, int nu) {
  return input_file(1, 2, 2, grid, "2", std::to_string(nu));
}
std::string heat_input(const Grid& grid, int R, int kappa) {
  return input_file(R, R, 1, grid, std::to_string(R) + "*1",
                    std::to_string(kappa) + (R > 1 ? " " + std::to_string(R - 1) + "*0" : ""));
}

std::vector<Case> cases() {
  const Grid oscillator_grid{2, 20, 0.0, 2.0};
  const Grid beam_grid{2, 20, 0.0, 1.0};
  const Grid heat_grid{2, 20, 0.0, 1.0};
  const Grid bessel_grid{2, 20, 2.0, 11.0};
  return {
      // The examples' own input files.
      {"forced_oscillator", "", oscillator_grid, oscillator_exact, 3, 2.6e-5},
      {"foundation_beam", "", beam_grid, beam_exact, 1 + 5, 4.3e-5},
      {"heat_chain", "", heat_grid, heat_chain(10), 10 * 2, 2.6e-6},
      {"bessel", "", bessel_grid, bessel(1, 2.0), 3, 6.8e-3},
      // The trapezoidal rule.
      {"forced_oscillator", oscillator_input({1, 20, 0.0, 2.0}), {1, 20, 0.0, 2.0},
       oscillator_exact, 3, 1.3e-2},
      {"foundation_beam", beam_input({1, 20, 0.0, 1.0}), {1, 20, 0.0, 1.0}, beam_exact, 1 + 5,
       2.9e-2},
      {"heat_chain", heat_input({1, 20, 0.0, 1.0}, 10, 3), {1, 20, 0.0, 1.0}, heat_chain(10),
       10 * 2, 3.4e-2},
      {"bessel", bessel_input({1, 20, 2.0, 11.0}, 1), {1, 20, 2.0, 11.0}, bessel(1, 2.0), 3,
       2.5e-1},
      // The cubic rule on finer grids, other parameters, and the extreme sizes of the chain.
      {"forced_oscillator", oscillator_input({2, 100, 0.0, 2.0}), {2, 100, 0.0, 2.0},
       oscillator_exact, 3, 5.1e-8},
      {"foundation_beam", beam_input({2, 100, 0.0, 1.0}), {2, 100, 0.0, 1.0}, beam_exact, 1 + 5,
       8.2e-8},
      {"heat_chain", heat_input({2, 20, 0.0, 1.0}, 10, 3), {2, 20, 0.0, 1.0}, heat_chain(10),
       10 * 2, 1.2e-5},
      {"heat_chain", heat_input({2, 20, 0.0, 1.0}, 1, 1), {2, 20, 0.0, 1.0}, heat_chain(1), 2,
       4.2e-7},
      {"heat_chain", heat_input({2, 10, 0.0, 1.0}, 100, 1), {2, 10, 0.0, 1.0}, heat_chain(100),
       100 * 2, 3.0e-4},
      // The largest system the data model allows: NT = 101 * 100 + 100 = 10200.
      {"heat_chain", heat_input({2, 100, 0.0, 1.0}, 100, 1), {2, 100, 0.0, 1.0},
       heat_chain(100), 100 * 2, 5.9e-8},
      {"bessel", bessel_input({2, 100, 2.0, 11.0}, 1), {2, 100, 2.0, 11.0}, bessel(1, 2.0), 3,
       1.4e-5},
      {"bessel", bessel_input({2, 40, 2.0, 11.0}, 0), {2, 40, 2.0, 11.0}, bessel(0, 2.0), 3,
       5.6e-4},
      {"bessel", bessel_input({2, 40, 2.0, 11.0}, 3), {2, 40, 2.0, 11.0}, bessel(3, 2.0), 3,
       6.9e-4},
  };
}

TEST(Examples, PrintedValuesMatchTheExactSolutions) {
  for (const Case& c : cases()) {
    const Grid& grid = c.grid;
    SCOPED_TRACE(c.example + " MDL " + std::to_string(grid.MDL) + " N " +
                 std::to_string(grid.N));
    RunSetup setup;
    setup.program = "qiro-example-" + c.example;
    setup.input = c.input.empty() ? source_file("examples/" + c.example + "/QIRO-INPUT.DAT")
                                  : c.input;
    const RunResult result = run_qiro(setup);
    ASSERT_EQ(result.exit_code, 0) << result.console_output << result.error_output;
    ASSERT_TRUE(result.report.has_value());
    const PrintedValues values = printed_values(*result.report);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(c.printed_per_node * (grid.N + 1)));
    for (const auto& [key, printed] : values) {
      const auto [j, k, l] = key;
      const double x = grid.A + l * (grid.B - grid.A) / grid.N;
      EXPECT_NEAR(printed, c.exact(j, k, x), c.error_bound + printed_rounding(printed))
          << "y" << j << "^(" << k << ") at node " << l;
    }
  }
}

// The body of a problem as a user writes it: y'' = c x on [A,B] with y(A) = A^3 c/6,
// y(B) = B^3 c/6, whose solution y = c x^3 / 6 the cubic rule reproduces to every printed digit.
std::string cubic_body(int c) {
  return R"(
  const double c = )" + std::to_string(c) + R"(;
  KEQ(1, 1, 2) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    PEQ(1, 1, 2, l) = 1.0;
    FEQ(1, l) = c * (A + l * (B - A) / N);
  }
  BCODE(1, 1) = 0.08888888;
  BCOEF(1, 1, 0) = 1.0;
  BVAL(1) = c * A * A * A / 6;
  BCODE(2, 1) = 1.08888888;
  BCOEF(2, 1, 0) = 1.0;
  BVAL(2) = c * B * B * B / 6;
}
}  // namespace qiro
)";
}

// The opening that problem files have had from the start: the tables spelled out, MAUX an
// IntVector, the unused arguments without names.
const std::string kFirstOpening = R"(#include "problem/probdef.hpp"
namespace qiro {
void PROBDEF(const double& A, const double& B, const std::int32_t&, const std::int32_t&,
             const std::int32_t& N, const std::int32_t&, const IntVector&,
             CheckedTable<std::int32_t, 3>& KEQ, CheckedTable<double, 4>& PEQ,
             CheckedTable<double, 2>& FEQ, CheckedTable<double, 2>& BCODE,
             CheckedTable<double, 3>& BCOEF, CheckedTable<std::int32_t, 2>&,
             CheckedTable<double, 1>& BVAL) {)";

// The same opening with MAUX spelled as the table view it is.
const std::string kSpelledOutOpening = R"(#include "problem/probdef.hpp"
namespace qiro {
void PROBDEF(const double& A, const double& B, const std::int32_t&, const std::int32_t&,
             const std::int32_t& N, const std::int32_t&, const CheckedTable<std::int32_t, 1>&,
             CheckedTable<std::int32_t, 3>& KEQ, CheckedTable<double, 4>& PEQ,
             CheckedTable<double, 2>& FEQ, CheckedTable<double, 2>& BCODE,
             CheckedTable<double, 3>& BCOEF, CheckedTable<std::int32_t, 2>&,
             CheckedTable<double, 1>& BVAL) {)";

// The declaration of the header copied as it stands: every argument named, five of them unused.
const std::string kCopiedOpening = R"(#include "problem/probdef.hpp"

namespace qiro {

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {)";

// Openings with the mistakes a user makes: a table of the wrong type, and no namespace.
const std::string kWrongSignature = R"(#include "problem/probdef.hpp"
namespace qiro {
void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, FeqTable& BVAL) {)";
const std::string kOutsideTheNamespace = R"(#include "problem/probdef.hpp"
using namespace qiro;
void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {)";

class UserProblemBuild : public ::testing::Test {
 protected:
  void write_problem(const std::string& name, const std::string& opening, int c) const {
    std::string text = opening + cubic_body(c);
    // The mistake outside the namespace has no namespace to close.
    if (opening == kOutsideTheNamespace) text.erase(text.rfind("}  // namespace qiro"));
    std::ofstream(directory_ / name) << text;
  }

  // Runs a shell command in the temporary directory and returns its exit status; LOG receives
  // what it wrote to the standard output and error.
  int run_in_directory(const std::string& command, std::string& log) const {
    const CommandResult result = run_command(directory_, command);
    log = result.output + result.errors;
    return result.status;
  }

  // Configures this source tree with muParser's source of the suite's own build, so that the
  // configure downloads nothing.
  int configure(const std::string& problem_switch, std::string& log) const {
    return run_in_directory(
        std::string("'" QIRO_CMAKE_COMMAND "' -S '" QIRO_SOURCE_DIR "' -B build ") +
            problem_switch +
            " -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release"
            " '-DCMAKE_CXX_COMPILER=" QIRO_CXX_COMPILER "'"
            " '-DQIRO_MUPARSER_SOURCE=" QIRO_MUPARSER_SOURCE_DIR "'",
        log);
  }

  int build(std::string& log) const {
    return run_in_directory("'" QIRO_CMAKE_COMMAND "' --build build --target qiro -j " +
                                std::to_string(std::max(1u, std::thread::hardware_concurrency())),
                            log);
  }

  // Configures this source tree into build/ with the given problem switch and builds qiro
  // alone; returns what the build wrote.
  std::string build_qiro(const std::string& problem_switch) const {
    std::string log;
    if (configure(problem_switch, log) != 0) {
      ADD_FAILURE() << log;
      return log;
    }
    if (build(log) != 0) ADD_FAILURE() << log;
    return log;
  }

  // Runs the qiro just built on [0, 1] with N = 10 and the cubic rule, and checks its values
  // against y = c x^3 / 6.
  void expect_cubic_solution(int c) const {
    RunSetup setup;
    setup.program = (directory_ / "build" / "qiro").string();
    setup.input = "R T MPT MDL N A B\n1 2 2 2 10 0 1\norders\n2\naux\n0\n";
    const RunResult result = run_qiro(setup);
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    const PrintedValues values = printed_values(result.report.value_or(""));
    EXPECT_EQ(values.size(), 3u * 11u);
    for (const auto& [key, printed] : values) {
      const auto [j, k, l] = key;
      ASSERT_EQ(j, 1);
      const double x = l / 10.0;
      const double y[] = {c * x * x * x / 6, c * x * x / 2, c * x};
      EXPECT_NEAR(printed, y[k], printed_rounding(printed) + 1e-12)
          << "order " << k << " node " << l;
    }
  }

  const ScratchDirectory scratch_{"qiro-user-"};
  const std::filesystem::path directory_ = scratch_.path();
};

TEST_F(UserProblemBuild, ProblemFileOutsideTheTreeReplacesTheBuiltInOne) {
  write_problem("first.cpp", kFirstOpening, 6);
  build_qiro("-DQIRO_PROBLEM=" + (directory_ / "first.cpp").string());
  if (HasFailure()) return;
  expect_cubic_solution(6);

  write_problem("spelled_out.cpp", kSpelledOutOpening, 3);
  build_qiro("-DQIRO_PROBLEM=" + (directory_ / "spelled_out.cpp").string());
  if (HasFailure()) return;
  expect_cubic_solution(3);

  // A relative path names a file in the directory cmake is called from; switching the problem
  // rebuilds qiro with the new one. The header's declaration, copied with every argument
  // named, compiles without a warning however few of them the problem reads.
  write_problem("second.cpp", kCopiedOpening, 12);
  const std::string log = build_qiro("-DQIRO_PROBLEM=second.cpp");
  if (HasFailure()) return;
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;
  expect_cubic_solution(12);
}

// The mistakes of a problem file's opening fail the build with a message that names the file,
// and a path that names no file fails the configuration, naming the switch.
TEST_F(UserProblemBuild, MistakesNameTheProblemFile) {
  write_problem("first.cpp", kFirstOpening, 6);
  build_qiro("-DQIRO_PROBLEM=" + (directory_ / "first.cpp").string());
  if (HasFailure()) return;

  const struct {
    const char* file;
    const std::string& opening;
    std::string message;
  } mistakes[] = {
      {"wrong_table.cpp", kWrongSignature,
       "wrong_table.cpp: PROBDEF must be declared as in problem/probdef.hpp, argument by "
       "argument"},
      {"no_namespace.cpp", kOutsideTheNamespace,
       "no_namespace.cpp: PROBDEF must be defined in namespace qiro"},
  };
  for (const auto& mistake : mistakes) {
    SCOPED_TRACE(mistake.file);
    write_problem(mistake.file, mistake.opening, 6);
    std::string log;
    ASSERT_EQ(configure("-DQIRO_PROBLEM=" + (directory_ / mistake.file).string(), log), 0) << log;
    EXPECT_NE(build(log), 0);
    EXPECT_NE(log.find((directory_ / mistake.message).string()), std::string::npos) << log;
    EXPECT_EQ(log.find("torvex"), std::string::npos) << log;
  }

  // The path is refused and leaves the cache: the next configuration builds the built-in
  // problem.
  std::string log;
  const std::string missing = (directory_ / "misspelt.cpp").string();
  EXPECT_NE(configure("-DQIRO_PROBLEM=" + missing, log), 0);
  EXPECT_NE(log.find("QIRO_PROBLEM: no such file: " + missing), std::string::npos) << log;
  std::ifstream cache(directory_ / "build" / "CMakeCache.txt");
  const std::string cached{std::istreambuf_iterator<char>(cache), {}};
  EXPECT_EQ(cached.find("misspelt.cpp"), std::string::npos);
  EXPECT_EQ(configure("", log), 0) << log;
}

// A path that an #include cannot name (one holding a '"' or a line end) is refused by the
// configuration, naming it; a ';' in a path given without its type keeps the path whole when
// it is absolute, and is refused when it is relative (which a list of paths would look like).
// What the paths hold is never run: a "$(touch${IFS}ran)" in them leaves no file "ran".
TEST_F(UserProblemBuild, PathsThatHoldQuotesLineEndsOrSemicolons) {
  // CMake wraps its messages at blanks: they are compared with every run of white space made
  // one blank.
  const auto one_blank = [](const std::string& text) {
    std::string made;
    for (const char c : text) {
      const bool space = c == ' ' || c == '\n';
      if (!space) made += c;
      else if (!made.empty() && made.back() != ' ') made += ' ';
    }
    return made;
  };
  const auto problem_in = [this](const std::string& folder) {
    std::filesystem::create_directories(directory_ / folder);
    write_problem(folder + "/cubic.cpp", kFirstOpening, 6);
    return folder + "/cubic.cpp";
  };
  const struct {
    std::string problem_switch;
    std::string message;
  } refused[] = {
      {"-DQIRO_PROBLEM=" + (directory_ / problem_in("q\"$(touch${IFS}ran)\"")).string(),
       "qiro: the path of the problem file holds a '\"' or a line end, which an"},
      {"-DQIRO_PROBLEM=" + (directory_ / problem_in("line\nend")).string(),
       "qiro: the path of the problem file holds a '\"' or a line end, which an"},
      {"-DQIRO_PROBLEM=" + problem_in("semi;colon$(touch${IFS}ran)"),
       "QIRO_PROBLEM: a relative path that holds a ';': semi;colon$(touch${IFS}ran)/cubic.cpp"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.problem_switch);
    std::string log;
    EXPECT_NE(configure(shell_quoted(c.problem_switch), log), 0);
    EXPECT_NE(one_blank(log).find(c.message), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(directory_ / "ran"));
  }
  const std::filesystem::path semicolon = directory_ / problem_in("a;b$(touch${IFS}ran)");
  build_qiro(shell_quoted("-DQIRO_PROBLEM=" + semicolon.string()));
  if (HasFailure()) return;
  expect_cubic_solution(6);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "ran"));
}

}  // namespace
}  // namespace qiro::testing
