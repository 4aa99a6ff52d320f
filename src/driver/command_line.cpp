#include "driver/command_line.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "driver/program.hpp"

#ifndef QIRO_VERSION
#error "QIRO_VERSION must be defined by the build"
#endif

namespace qiro {

namespace {

// One option: its name, the name of its value (empty for an option without one), the line of
// the usage text, and the member of CommandLine it sets. Options that end the program at once
// (--help, --version) are shown apart in the usage.
struct Option {
  std::string_view name;
  std::string_view value_name;
  std::string_view help;
  bool CommandLine::*flag;
  std::optional<std::string> CommandLine::*value;
  bool ends_program;
  bool names_output = true;  // for an option with a value: the value is a file written
};

constexpr Option kOptions[] = {
    {"--csv", "FILE", "write every derivative of every unknown at every node, full precision",
     nullptr, &CommandLine::csv_file, false},
    {"--estimate", "FILE", "estimate the error by solving again on the grids of N/2 and N/4",
     nullptr, &CommandLine::estimate_file, false},
    {"--tables", "FILE", "list every entry that the problem definition set, codes decoded",
     nullptr, &CommandLine::tables_file, false},
    {"--sparse", "", "solve through a sparse system, in time linear in N", &CommandLine::sparse,
     nullptr, false},
    {"--guess", "FILE", "start Newton's method from a solution written by --csv",
     nullptr, &CommandLine::guess_file, false, false},
    {"--newton-tol", "VALUE", "Newton's method: tolerance of the scaled correction (1e-10)",
     nullptr, &CommandLine::newton_tol_text, false, false},
    {"--newton-max", "COUNT", "Newton's method: the most linear solves (50)",
     nullptr, &CommandLine::newton_max_text, false, false},
    {"--help", "", "show this text and exit", &CommandLine::help, nullptr, true},
    {"--version", "", "show the program's name and version and exit", &CommandLine::version,
     nullptr, true},
};

const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

[[noreturn]] void refuse(const std::string& reason) { throw CommandLineError(reason); }

// Sets the member of OPTION; VALUE is the value given with it, if any.
void take_option(const Option& option, const std::optional<std::string>& value,
                 CommandLine& line) {
  const std::string name(option.name);
  if (option.flag != nullptr) {
    if (value) refuse(name + " takes no value");
    if (line.*option.flag) refuse(name + " is given twice");
    line.*option.flag = true;
    return;
  }
  if (!value || value->empty()) {
    refuse("missing " + std::string(option.value_name) + " after " + name);
  }
  if (line.*option.value) refuse(name + " is given twice");
  line.*option.value = *value;
}

// The file a name stands for, as far as the names tell: absolute, with links resolved where
// the file or its directories exist.
std::filesystem::path file_identity(const std::string& name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  if (error) return std::filesystem::path(name).lexically_normal();
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

// Refuses outputs that would overwrite each other, the input file or the report file.
void check_output_files(const CommandLine& line) {
  std::vector<std::pair<std::string, std::filesystem::path>> taken = {
      {std::string("the input file ") + kInputFileName, file_identity(kInputFileName)},
      {std::string("the report file ") + kReportFileName, file_identity(kReportFileName)},
  };
  for (const Option& option : kOptions) {
    if (option.value == nullptr || !option.names_output || !(line.*option.value)) continue;
    const std::string& file = *(line.*option.value);
    const std::filesystem::path identity = file_identity(file);
    for (const auto& [owner, other] : taken) {
      if (identity == other) refuse(std::string(option.name) + " " + file + " names " + owner);
    }
    taken.emplace_back("the same file as " + std::string(option.name), identity);
  }
}

// The option as the usage shows it: its name, and the name of its value.
std::string option_shown(const Option& option) {
  std::string shown(option.name);
  if (!option.value_name.empty()) shown.append(" ").append(option.value_name);
  return shown;
}

// The values of --newton-tol and --newton-max, when given.
void read_newton_controls(CommandLine& line) {
  if (line.newton_tol_text) {
    const std::string& text = *line.newton_tol_text;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(value > 0 && value < 1)) {
      refuse("--newton-tol " + text + ": a tolerance is a number above 0 and below 1");
    }
    line.newton_tol = value;
  }
  if (line.newton_max_text) {
    const std::string& text = *line.newton_max_text;
    const bool digits = !text.empty() && text.size() <= 6 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const long value = digits ? std::stol(text) : 0;
    if (value < 1 || value > 100000) {
      refuse("--newton-max " + text + ": the most iterations is an integer 1..100000");
    }
    line.newton_max = static_cast<std::int32_t>(value);
  }
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("-") || argument == "-") refuse("unexpected argument " + argument);
    const std::size_t equals = argument.find('=');
    const Option* option = find_option(std::string_view(argument).substr(0, equals));
    if (option == nullptr) refuse("unknown option " + argument.substr(0, equals));
    std::optional<std::string> value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (!option->value_name.empty() && i + 1 < arguments.size() &&
               !arguments[i + 1].starts_with("-")) {
      value = arguments[++i];
    }
    take_option(*option, value, line);
  }
  check_output_files(line);
  read_newton_controls(line);
  return line;
}

std::string usage_text(std::string_view program) {
  const std::string name(program);
  std::string runs = "usage: " + name;
  std::string ends = "       " + name;
  const std::size_t bare = ends.size();
  for (const Option& option : kOptions) {
    if (option.ends_program) {
      ends.append(ends.size() == bare ? " " : " | ").append(option_shown(option));
    } else {
      runs.append(" [").append(option_shown(option)).append("]");
    }
  }
  return runs + "\r\n" + ends + "\r\n";
}

std::string help_text(std::string_view program) {
  std::string text = usage_text(program) + "Solves the problem posed by " + kInputFileName +
                     " and the program's problem definition,\r\n"
                     "and writes the report " + kReportFileName +
                     ", both in the working directory.\r\n";
  for (const Option& option : kOptions) {
    std::string shown = option_shown(option);
    shown.resize(std::max<std::size_t>(shown.size() + 2, 17), ' ');
    text.append("  ").append(shown).append(option.help).append("\r\n");
  }
  return text;
}

std::string version_text(std::string_view program) {
  return std::string(program) + " " + QIRO_VERSION + "\r\n";
}

}  // namespace qiro
