#include "driver/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "driver/run_files.hpp"
#include "kernels/local_weights.hpp"

#ifndef QIRO_VERSION
#error "QIRO_VERSION must be defined by the build"
#endif

namespace qiro {

namespace {

// One option: its name, the name of its value (empty for an option without one), the line of
// the usage text, and the member of CommandLine it sets: a flag, a file, or an order. Options
// that end the program at once (--help, --version) are shown apart in the usage.
struct Option {
  std::string_view name;
  std::string_view short_name;  // "-h"; empty for an option without one
  std::string_view value_name;
  std::string_view help;
  bool CommandLine::*flag;
  std::optional<std::string> CommandLine::*value;
  bool ends_program;
  std::int32_t CommandLine::*order = nullptr;
};

constexpr Option kOptions[] = {
    {"--csv", "", "FILE", "write every derivative of every unknown at every node, full precision",
     nullptr, &CommandLine::csv_file, false},
    {"--estimate", "", "FILE", "estimate the error by solving again on the grids of N/2 and N/4",
     nullptr, &CommandLine::estimate_file, false},
    {"--tables", "", "FILE", "list every entry that the problem definition set, codes decoded",
     nullptr, &CommandLine::tables_file, false},
    {"--sparse", "", "", "solve through a sparse system, in time linear in N", &CommandLine::sparse,
     nullptr, false},
    {"--order", "", "P", "local rules of order P (2, 4, 6, 8, 10) on the sparse system", nullptr,
     nullptr, false, &CommandLine::order},
    {"--help", "-h", "", "show this text and exit", &CommandLine::help, nullptr, true},
    {"--version", "", "", "show the program's name and version and exit", &CommandLine::version,
     nullptr, true},
};

const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name || (!option.short_name.empty() && option.short_name == name)) {
      return &option;
    }
  }
  return nullptr;
}

[[noreturn]] void refuse(const std::string& reason) { throw CommandLineError(reason); }

// The order that VALUE names: one of the orders of the local rules, written in decimal digits.
std::int32_t rule_order_named(const std::string& name, const std::string& value) {
  std::int32_t order = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), order);
  if (error != std::errc() || end != value.data() + value.size() ||
      !rule_order_accepted(order)) {
    std::string orders;
    for (std::int32_t P = 2; P <= kLargestRuleOrder; P += 2) {
      orders.append(orders.empty() ? "" : P == kLargestRuleOrder ? " or " : ", ")
          .append(std::to_string(P));
    }
    refuse(name + " " + value + ": the order must be " + orders);
  }
  return order;
}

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
  if (option.order != nullptr) {
    if (line.*option.order != 0) refuse(name + " is given twice");
    line.*option.order = rule_order_named(name, *value);
    return;
  }
  if (line.*option.value) refuse(name + " is given twice");
  line.*option.value = *value;
}

// Refuses outputs that would overwrite each other, the input file, a problem file or the
// report file.
void check_output_files(const CommandLine& line, const std::vector<std::string>& problem_files) {
  std::vector<std::pair<std::string, FileIdentity>> taken = {
      {std::string("the input file ") + kInputFileName, file_identity(kInputFileName)},
      {std::string("the report file ") + kReportFileName, file_identity(kReportFileName)},
  };
  for (const std::string& file : problem_files) {
    taken.emplace_back("the problem file " + file, file_identity(file));
  }
  for (const Option& option : kOptions) {
    if (option.value == nullptr || !(line.*option.value)) continue;
    const std::string& file = *(line.*option.value);
    const FileIdentity identity = file_identity(file);
    for (const auto& [owner, other] : taken) {
      if (same_file(identity, other)) {
        refuse(std::string(option.name) + " " + file + " names " + owner);
      }
    }
    taken.emplace_back("the same file as " + std::string(option.name), identity);
  }
}

// The option as the usage shows it: its short name and SEPARATOR before its name, and the
// name of its value.
std::string option_shown(const Option& option, const char* separator) {
  std::string shown;
  if (!option.short_name.empty()) shown.append(option.short_name).append(separator);
  shown.append(option.name);
  if (!option.value_name.empty()) shown.append(" ").append(option.value_name);
  return shown;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& problem_files) {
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
  check_output_files(line, problem_files);
  return line;
}

std::string usage_text(std::string_view program) {
  const std::string name(program);
  std::string runs = "usage: " + name;
  std::string ends = "       " + name;
  const std::size_t bare = ends.size();
  for (const Option& option : kOptions) {
    if (option.ends_program) {
      ends.append(ends.size() == bare ? " " : " | ").append(option_shown(option, " | "));
    } else {
      runs.append(" [").append(option_shown(option, " | ")).append("]");
    }
  }
  return runs + "\r\n" + ends + "\r\n";
}

std::string help_text(std::string_view program, const std::vector<std::string>& problem_files) {
  std::string posed = " and the program's problem definition,\r\n";
  if (!problem_files.empty()) {
    posed = problem_files.size() == 1 ? " and the problem file " : " and the problem files ";
    for (std::size_t f = 0; f < problem_files.size(); ++f) {
      posed += (f == 0 ? "" : ", ") + problem_files[f];
    }
    posed += ",\r\n";
  }
  std::string text = usage_text(program) + "Solves the problem posed by " + kInputFileName +
                     posed + "and writes the report " + kReportFileName +
                     (problem_files.empty() ? ", both" : ", all") + " in the working directory.\r\n";
  for (const Option& option : kOptions) {
    std::string shown = option_shown(option, ", ");
    shown.resize(std::max<std::size_t>(shown.size() + 2, 17), ' ');
    text.append("  ").append(shown).append(option.help).append("\r\n");
  }
  return text;
}

std::string version_text(std::string_view program) {
  return std::string(program) + " " + QIRO_VERSION + "\r\n";
}

}  // namespace qiro
