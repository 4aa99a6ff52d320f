// The command line: the options a run accepts, read before any file is touched.
//
// Every option is a long option, given as "--name VALUE" or "--name=VALUE" when it takes a
// value, "--name VALUE1 VALUE2" or "--name=VALUE1 VALUE2" when it takes two. No arguments at all is the plain run. An option goes into the table kOptions of
// command_line.cpp, which also makes the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qiro {

// What the command line asks for.
struct CommandLine {
  bool help = false;                          // --help: the usage text, then exit 0
  bool version = false;                       // --version: name and version, then exit 0
  std::optional<std::string> csv_file;        // --csv FILE: the solution in full precision
  std::optional<std::string> estimate_file;   // --estimate FILE: the error estimate
  std::optional<std::string> tables_file;     // --tables FILE: the problem definition's entries
  bool sparse = false;                        // --sparse: the solve through the sparse system
  std::int32_t order = 0;                     // --order P: local rules of order P (0: none)
  std::optional<std::string> points_file;     // --at POINTS FILE: the abscissas, one a line
  std::optional<std::int32_t> point_count;    // --at-count M FILE: M points from A to B
  std::optional<std::string> at_file;         // FILE of --at or --at-count: values there
  std::optional<double> tolerance;            // --tolerance TOL: a mesh that meets TOL
  std::optional<std::int64_t> max_nodes;      // --max-nodes M: the bound of its nodes
  std::optional<std::string> guess_file;      // --guess FILE: a nonlinear problem's first iterate
  std::optional<double> newton_tol;           // --newton-tol VALUE: of the scaled correction
  std::optional<std::int32_t> newton_max;     // --newton-max COUNT: most linear solves
};

// A command line that cannot be run; what() is the one-line reason.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads ARGUMENTS (without the program name). Throws CommandLineError for an unknown option, a
// missing value, a value given to an option that takes none, an option given twice, an
// argument that is not an option, two outputs that name one file or an output that names
// the input file, the report file or one of PROBLEM_FILES (the files that the program's
// problem definition reads), an order of the local rules that they do not have, a number
// that is not one (a tolerance that is not positive, a count below 2), --at with
// --at-count, --max-nodes without --tolerance, --tolerance with --order 10 (its estimate
// needs a rule of a higher order), a --newton-tol that is not a number above 0 and below 1,
// and a --newton-max that is not an integer 1..100000; a name stands for its file as
// run_files.hpp tells.
CommandLine read_command_line(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& problem_files);

// The two lines of usage of PROGRAM, each ended by CR LF: what a refused command line shows.
std::string usage_text(std::string_view program);

// What --help shows: the usage, what the program does (with PROBLEM_FILES, the files its problem
// definition reads, where it reads any), and a line for every option.
std::string help_text(std::string_view program,
                      const std::vector<std::string>& problem_files = {});

// The line that --version prints: PROGRAM, a blank and the version, ended by CR LF.
std::string version_text(std::string_view program);

}  // namespace qiro
