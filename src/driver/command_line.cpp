/*
 * Turns the words of the command line into a CommandLine, driven by one table of options that also
 * yields the usage and help texts. read_command_line splits a word at its equals sign, finds the
 * table row, gathers the values and passes them to take_option, which stores them through the
 * row's member pointers or its take function. Once all words are read, the combinations are
 * checked and then the output files, since both checks need the complete line. A refusal at any
 * stage is thrown as CommandLineError, so no partly filled CommandLine reaches the caller.
 */
#include "driver/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "driver/run_files.hpp"
#include "kernels/local_weights.hpp"

#ifndef QIRO_VERSION
#error "QIRO_VERSION must be defined by the build"
#endif

namespace qiro {

namespace {

// Declared ahead because TakeValues refers to Option, while Option holds a TakeValues.
struct Option;

// Sets the members of CommandLine that an option of numbers or of two values gives, from its
// values (one per word of its value name), each checked.
using TakeValues = void (*)(const Option& option, const std::vector<std::string>& values,
                            CommandLine& line);

// One option: its name, the name of its value (empty for an option without one; one word per
// value), the line of the usage text, and the member of CommandLine it sets: a flag, a file,
// an order, or the members that TAKE sets. Options that end the program at once (--help,
// --version) are shown apart in the usage.
struct Option {
  std::string_view name;
  std::string_view short_name;  // "-h"; empty for an option without one
  // The words are separated by single blanks, and their number decides how many values are read:
  // "POINTS FILE" means two.
  std::string_view value_name;
  std::string_view help;
  // A row sets exactly one of flag, value, order and take. take_option tests take, flag and order
  // in turn and then uses value untested, so a row with none of them would go through a null
  // member pointer.
  bool CommandLine::*flag;
  std::optional<std::string> CommandLine::*value;
  bool ends_program;
  std::int32_t CommandLine::*order = nullptr;
  TakeValues take = nullptr;

  // The number of values: the words of the value name.
  std::size_t value_count() const {
    // An empty name has no blanks either, so without this case a flag would count as taking one
    // value.
    if (value_name.empty()) return 0;
    return 1 + static_cast<std::size_t>(std::count(value_name.begin(), value_name.end(), ' '));
  }
};

// The take functions are declared before the table, which holds their addresses, and defined after
// the helpers that they call.
void take_points_file(const Option& option, const std::vector<std::string>& values,
                      CommandLine& line);
void take_point_count(const Option& option, const std::vector<std::string>& values,
                      CommandLine& line);
void take_tolerance(const Option& option, const std::vector<std::string>& values,
                    CommandLine& line);
void take_max_nodes(const Option& option, const std::vector<std::string>& values,
                    CommandLine& line);
void take_guess_file(const Option& option, const std::vector<std::string>& values,
                     CommandLine& line);
void take_newton_tol(const Option& option, const std::vector<std::string>& values,
                     CommandLine& line);
void take_newton_max(const Option& option, const std::vector<std::string>& values,
                     CommandLine& line);

// The order of the rows is the order of the usage and help lines, and also the order in which
// check_output_files compares the outputs.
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
    {"--tolerance", "", "TOL", "solve on a mesh refined until every printed value meets TOL",
     nullptr, nullptr, false, nullptr, take_tolerance},
    {"--max-nodes", "", "M", "the most nodes of the mesh of --tolerance (1000000)", nullptr,
     nullptr, false, nullptr, take_max_nodes},
    {"--at", "", "POINTS FILE", "write every derivative at the abscissas of POINTS, interpolated",
     nullptr, nullptr, false, nullptr, take_points_file},
    {"--at-count", "", "M FILE",
     "write every derivative at M equally spaced points, interpolated", nullptr, nullptr, false,
     nullptr, take_point_count},
    {"--guess", "", "FILE", "start Newton's method from a solution written by --csv", nullptr,
     nullptr, false, nullptr, take_guess_file},
    {"--newton-tol", "", "TOL", "Newton's method: tolerance of the scaled correction (1e-10)",
     nullptr, nullptr, false, nullptr, take_newton_tol},
    {"--newton-max", "", "K", "Newton's method: at most K linear solves (50)", nullptr,
     nullptr, false, nullptr, take_newton_max},
    {"--help", "-h", "", "show this text and exit", &CommandLine::help, nullptr, true},
    {"--version", "", "", "show the program's name and version and exit", &CommandLine::version,
     nullptr, true},
};

// Matches the whole name, so an abbreviation is not found. The pointer refers to the static table
// and stays valid; null means that there is no such option.
const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name || (!option.short_name.empty() && option.short_name == name)) {
      return &option;
    }
  }
  return nullptr;
}

// Being noreturn, it lets callers use an optional right after the test that refuses an empty one.
[[noreturn]] void refuse(const std::string& reason) { throw CommandLineError(reason); }

// The order that VALUE names: one of the orders of the local rules, written in decimal digits.
std::int32_t rule_order_named(const std::string& name, const std::string& value) {
  std::int32_t order = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), order);
  // from_chars stops at the first character that it cannot use, so the end is compared too: "4x"
  // reads as 4 but leaves "x" and is refused.
  if (error != std::errc() || end != value.data() + value.size() ||
      !rule_order_accepted(order)) {
    std::string orders;
    // Builds the list for the message from the largest order, so the text follows that constant:
    // for 10 it reads "2, 4, 6, 8 or 10".
    for (std::int32_t P = 2; P <= kLargestRuleOrder; P += 2) {
      orders.append(orders.empty() ? "" : P == kLargestRuleOrder ? " or " : ", ")
          .append(std::to_string(P));
    }
    refuse(name + " " + value + ": the order must be " + orders);
  }
  return order;
}

// A number written wholly in decimal digits (and a sign, point and exponent for a double);
// none when VALUE is not one.
template <class Number>
std::optional<Number> number_named(const std::string& value) {
  // For a double, from_chars also accepts "inf" and "nan", so callers must test the range
  // themselves. A leading plus sign or blank, left-over characters and a value out of the type's
  // range all give none.
  Number number{};
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

// The file of values of --at or --at-count, given once for both.
void take_at_file(const Option& option, const std::string& file, CommandLine& line) {
  // Both options store their output in at_file, so this one test catches a repeat of either as
  // well as the two together.
  if (line.at_file) {
    refuse(std::string(option.name) + " is given twice, or with " +
           (option.name == "--at" ? "--at-count" : "--at"));
  }
  line.at_file = file;
}

void take_points_file(const Option& option, const std::vector<std::string>& values,
                      CommandLine& line) {
  // Claims at_file first, which refuses a second option of the pair; hence points_file and
  // point_count are never both set.
  take_at_file(option, values[1], line);
  line.points_file = values[0];
}

void take_point_count(const Option& option, const std::vector<std::string>& values,
                      CommandLine& line) {
  const std::optional<std::int32_t> count = number_named<std::int32_t>(values[0]);
  // At least 2, because the points are to include both ends of the interval with equal spacing
  // between them.
  if (!count || *count < 2) {
    refuse(std::string(option.name) + " " + values[0] + ": the count must be a whole number of at least 2");
  }
  take_at_file(option, values[1], line);
  line.point_count = *count;
}

void take_tolerance(const Option& option, const std::vector<std::string>& values,
                    CommandLine& line) {
  if (line.tolerance) refuse(std::string(option.name) + " is given twice");
  const std::optional<double> tolerance = number_named<double>(values[0]);
  // "inf" and "nan" pass the parse, and "inf" would also pass the sign test, so finiteness is
  // tested separately.
  if (!tolerance || !std::isfinite(*tolerance) || *tolerance <= 0) {
    refuse(std::string(option.name) + " " + values[0] + ": the tolerance must be a positive number");
  }
  line.tolerance = *tolerance;
}

void take_max_nodes(const Option& option, const std::vector<std::string>& values,
                    CommandLine& line) {
  if (line.max_nodes) refuse(std::string(option.name) + " is given twice");
  const std::optional<std::int64_t> nodes = number_named<std::int64_t>(values[0]);
  // The upper bound is 2147483648, one more than a 32-bit integer holds, hence the 64-bit type
  // here and in CommandLine.
  if (!nodes || *nodes < 2 || *nodes > std::int64_t{1} << 31) {
    refuse(std::string(option.name) + " " + values[0] +
           ": the bound must be a whole number from 2 to 2147483648");
  }
  line.max_nodes = *nodes;
}

// --guess FILE: a file read, so no output may name it.
void take_guess_file(const Option& option, const std::vector<std::string>& values,
                     CommandLine& line) {
  if (line.guess_file) refuse(std::string(option.name) + " is given twice");
  line.guess_file = values[0];
}

void take_newton_tol(const Option& option, const std::vector<std::string>& values,
                     CommandLine& line) {
  if (line.newton_tol) refuse(std::string(option.name) + " is given twice");
  const std::optional<double> tolerance = number_named<double>(values[0]);
  // Written as the negation of the accepted range so that "nan", for which both comparisons are
  // false, is refused too.
  if (!tolerance || !(*tolerance > 0 && *tolerance < 1)) {
    refuse(std::string(option.name) + " " + values[0] +
           ": a tolerance is a number above 0 and below 1");
  }
  line.newton_tol = *tolerance;
}

void take_newton_max(const Option& option, const std::vector<std::string>& values,
                     CommandLine& line) {
  if (line.newton_max) refuse(std::string(option.name) + " is given twice");
  const std::optional<std::int32_t> most = number_named<std::int32_t>(values[0]);
  if (!most || *most < 1 || *most > 100000) {
    refuse(std::string(option.name) + " " + values[0] +
           ": the most iterations is an integer 1..100000");
  }
  line.newton_max = *most;
}

// Sets the member of OPTION; VALUES are the values given with it (none, or as many as it
// takes).
void take_option(const Option& option, const std::vector<std::string>& values,
                 CommandLine& line) {
  const std::string name(option.name);
  const std::optional<std::string> value =
      values.empty() ? std::nullopt : std::optional<std::string>(values[0]);
  // Tested first, since these rows leave the other member pointers null. "--at p.txt" alone brings
  // one value of two and is refused as "missing POINTS FILE after --at".
  if (option.take != nullptr) {
    if (values.size() < option.value_count() ||
        std::any_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); })) {
      refuse("missing " + std::string(option.value_name) + " after " + name);
    }
    option.take(option, values, line);
    return;
  }
  if (option.flag != nullptr) {
    // Tests that a value is present, not that it has text: "--sparse=" carries an empty value and
    // is refused as well.
    if (value) refuse(name + " takes no value");
    if (line.*option.flag) refuse(name + " is given twice");
    line.*option.flag = true;
    return;
  }
  // An empty value counts as missing, so "--csv=" is refused instead of naming a file with no
  // name.
  if (!value || value->empty()) {
    refuse("missing " + std::string(option.value_name) + " after " + name);
  }
  if (option.order != nullptr) {
    // The order is a plain integer, not an optional, so 0 stands for "not given yet".
    if (line.*option.order != 0) refuse(name + " is given twice");
    line.*option.order = rule_order_named(name, *value);
    return;
  }
  if (line.*option.value) refuse(name + " is given twice");
  line.*option.value = *value;
}

// Whether the command line names an output file.
bool names_an_output(const CommandLine& line) {
  const auto names_a_file = [&](const Option& option) {
    return option.value != nullptr && line.*option.value;
  };
  // at_file is tested apart because the rows of --at and --at-count have no value member for the
  // scan to find.
  return line.at_file || std::any_of(std::begin(kOptions), std::end(kOptions), names_a_file);
}

// Refuses outputs that would overwrite each other, the input file, a problem file, the points
// file of --at or the report file. A command line that names no output has nothing to compare,
// and no file is looked up for it.
void check_output_files(const CommandLine& line, const std::vector<std::string>& problem_files) {
  if (!names_an_output(line)) return;
  // Pairs the words that describe a file in a refusal with its identity. Outputs are compared by
  // identity, not by spelling, and join the list once they pass.
  std::vector<std::pair<std::string, FileIdentity>> taken = {
      {std::string("the input file ") + kInputFileName, file_identity(kInputFileName)},
      {std::string("the report file ") + kReportFileName, file_identity(kReportFileName)},
  };
  for (const std::string& file : problem_files) {
    taken.emplace_back("the problem file " + file, file_identity(file));
  }
  if (line.points_file) {
    taken.emplace_back("the points file " + *line.points_file, file_identity(*line.points_file));
  }
  // Goes by table order, not by the order typed: "--estimate x --csv x" is refused as "--estimate
  // x names the same file as --csv".
  for (const Option& option : kOptions) {
    if (option.value == nullptr || !(line.*option.value)) continue;
    const std::string& file = *(line.*option.value);
    const FileIdentity identity = file_identity(file);
    for (const auto& [owner, other] : taken) {
      if (same_file(identity, other)) {
        refuse(std::string(option.name) + " " + file + " names " + owner);
      }
    }
    // Added after the comparison, so that an output is not found equal to itself.
    taken.emplace_back("the same file as " + std::string(option.name), identity);
  }
  if (line.at_file) {
    // at_file is set by one of two options, and points_file tells which. This output is compared
    // last, so it need not join the list.
    const std::string name = line.points_file ? "--at" : "--at-count";
    const FileIdentity identity = file_identity(*line.at_file);
    for (const auto& [owner, other] : taken) {
      if (same_file(identity, other)) refuse(name + " " + *line.at_file + " names " + owner);
    }
  }
}

// Refuses options that do not go together.
void check_combinations(const CommandLine& line) {
  // Judged on the finished line, so --max-nodes may stand before --tolerance.
  if (line.max_nodes && !line.tolerance) refuse("--max-nodes needs --tolerance");
  if (line.tolerance && line.order == kLargestRuleOrder) {
    refuse("--tolerance needs an order below " + std::to_string(kLargestRuleOrder) +
           ": its estimate compares with the rules of the next order");
  }
}

// The option as the usage shows it: its short name and SEPARATOR before its name, and the
// name of its value.
std::string option_shown(const Option& option, const char* separator) {
  // The separator suits the caller: the usage shows "-h | --help", the help list "-h, --help".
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
    // A lone "-" is refused like a word without a dash; no option reads standard input by that
    // name.
    if (!argument.starts_with("-") || argument == "-") refuse("unexpected argument " + argument);
    // Splits at the first equals sign, so "--csv=a=b" gives the value "a=b". Without one, npos
    // makes substr take the whole word.
    const std::size_t equals = argument.find('=');
    const Option* option = find_option(std::string_view(argument).substr(0, equals));
    if (option == nullptr) refuse("unknown option " + argument.substr(0, equals));
    std::vector<std::string> values;
    if (equals != std::string::npos) values.push_back(argument.substr(equals + 1));
    // Takes following words until the option has its values, and skips them in the outer loop
    // through i. A word that begins with "-" ends the search, so such a value must follow an
    // equals sign: "--tolerance -1" is refused as a missing value, "--tolerance=-1" as not
    // positive. With two values, "--at=p.txt out.csv" takes the second from the next word.
    while (values.size() < option->value_count() && i + 1 < arguments.size() &&
           !arguments[i + 1].starts_with("-")) {
      values.push_back(arguments[++i]);
    }
    take_option(*option, values, line);
  }
  // The combinations come first because they need no file system, whereas the next check looks up
  // files.
  check_combinations(line);
  check_output_files(line, problem_files);
  return line;
}

std::string usage_text(std::string_view program) {
  const std::string name(program);
  std::string runs = "usage: " + name;
  std::string ends = "       " + name;
  // The length before any option is added; it tells the first option of this line, which follows a
  // blank, from later ones, which follow " | ".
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
  // Used when no problem files are given; otherwise it is replaced by their list. Either form ends
  // with a comma and a line end, as the sentence below continues from there.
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
    // Pads to 19 characters so that the descriptions line up, with at least two blanks after a
    // longer option. "--at-count M FILE" has 17 and just fits; a longer row would shift its own
    // description to the right.
    shown.resize(std::max<std::size_t>(shown.size() + 2, 19), ' ');
    text.append("  ").append(shown).append(option.help).append("\r\n");
  }
  return text;
}

std::string version_text(std::string_view program) {
  return std::string(program) + " " + QIRO_VERSION + "\r\n";
}

}  // namespace qiro
