// The command line of qiro-plot: arguments, reading the report, writing the outputs.
#include "plot_cli.hpp"

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "plot_csv.hpp"
#include "plot_input.hpp"
#include "plot_report.hpp"
#include "plot_svg.hpp"

namespace qiro::plot {
namespace {

constexpr const char* usage =
    "usage: qiro-plot [REPORT] [-o SVG] [--csv CSV]\n"
    "Reads a qiro report (default QIRO-OUTPUT.DAT), or the CSV that qiro writes with --csv, and\n"
    "writes its solution as an SVG picture (-o) and/or as a CSV table (--csv).\n";

struct Options {
  std::string report = "QIRO-OUTPUT.DAT";
  std::optional<std::string> svg;
  std::optional<std::string> csv;
  bool help = false;
};

// The options of ARGS; throws std::invalid_argument with the reason when they are wrong.
Options read_options(const std::vector<std::string>& args) {
  Options options;
  bool report_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-o" || arg == "--csv") {
      if (i + 1 == args.size()) throw std::invalid_argument(arg + " needs a file name");
      (arg == "-o" ? options.svg : options.csv) = args[++i];
    } else if (arg.starts_with("-") || report_given) {
      throw std::invalid_argument("unexpected argument \"" + printable(arg) + "\"");
    } else {
      options.report = arg;
      report_given = true;
    }
  }
  if (!options.help && !options.svg && !options.csv) {
    throw std::invalid_argument("nothing to write: give -o SVG and/or --csv CSV");
  }
  return options;
}

// Reads the report or CSV PATH. Throws ReadError when it cannot be read, ReportError as
// read_solution.
Report read_solution_file(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw ReadError("is a directory, not a report");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ReadError("cannot be read");
  return read_solution(file);
}

// Writes TEXT to the file PATH; false, with a message on ERR, when it cannot.
bool write_file(const std::string& path, const std::string& text, std::ostream& err) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) err << "qiro-plot: " << printable(path) << ": cannot be written\n";
  return static_cast<bool>(file);
}

}  // namespace

int run_plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = read_options(args);
  } catch (const std::invalid_argument& error) {
    err << "qiro-plot: " << error.what() << "\n" << usage;
    return 2;
  }
  if (options.help) {
    out << usage;
    return 0;
  }
  const std::string shown = printable(options.report);
  try {
    const Report report = read_solution_file(options.report);
    if (options.svg && !write_file(*options.svg, write_svg(report), err)) return 1;
    if (options.csv && !write_file(*options.csv, write_csv(report), err)) return 1;
  } catch (const std::runtime_error& error) {  // ReadError, ReportError
    err << "qiro-plot: " << shown << ": " << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "qiro-plot: " << shown << ": not enough memory to read and draw the solution\n";
    return 1;
  }
  return 0;
}

}  // namespace qiro::plot
