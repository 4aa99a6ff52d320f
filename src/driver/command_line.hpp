// The command line: the options a run accepts, read before any file is touched.
//
// Every option is a long option, given as "--name VALUE" or "--name=VALUE" when it takes a
// value. No arguments at all is the plain run. An option goes into the table kOptions of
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
  std::optional<std::string> guess_file;      // --guess FILE: a nonlinear problem's first iterate
  double newton_tol = 1e-10;                  // --newton-tol VALUE: of the scaled correction
  std::int32_t newton_max = 50;               // --newton-max COUNT: most linear solves
  std::optional<std::string> newton_tol_text; // the values as given
  std::optional<std::string> newton_max_text;
};

// A command line that cannot be run; what() is the one-line reason.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads ARGUMENTS (without the program name). Throws CommandLineError for an unknown option, a
// missing value, a value given to an option that takes none, an option given twice, an
// argument that is not an option, and two outputs that name one file or an output that names
// the input or the report file; for a --newton-tol that is not a number above 0 and below 1, and
// a --newton-max that is not an integer 1..100000.
CommandLine read_command_line(const std::vector<std::string>& arguments);

// The two lines of usage of PROGRAM, each ended by CR LF: what a refused command line shows.
std::string usage_text(std::string_view program);

// What --help shows: the usage, what the program does, and a line for every option.
std::string help_text(std::string_view program);

// The line that --version prints: PROGRAM, a blank and the version, ended by CR LF.
std::string version_text(std::string_view program);

}  // namespace qiro
