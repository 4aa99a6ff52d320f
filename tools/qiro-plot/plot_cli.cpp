// The command line of qiro-plot: arguments, telling a report from qiro's CSV, drawing, and
// writing the outputs.
#include "plot_cli.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "plot_cairo.hpp"
#include "plot_csv.hpp"
#include "plot_figure.hpp"
#include "plot_records.hpp"
#include "plot_report.hpp"
#include "plot_solution_csv.hpp"
#include "plot_svg.hpp"

#ifndef QIRO_VERSION
#error "QIRO_VERSION must be defined by the build"
#endif

namespace qiro::plot {
namespace {

// Turns the command line into output files and an exit code. run_plot parses the arguments into
// one Options value and settles the picture format before it opens a file; it then reads the
// solution and a compared one, draws, and writes. Wrong arguments travel as std::invalid_argument
// and end in code 2, while step_on turns failures of reading and drawing into messages and code 1.
// Report and CSV inputs share one path, because read_solution picks the parser from the first
// bytes of the stream.
constexpr const char* usage =
    "usage: qiro-plot [REPORT] [-o PICTURE] [--format svg|png|pdf] [--csv CSV]\n"
    "                 [--orders LIST] [--by-unknown] [--normalise] [--log-x] [--log-y]\n"
    "                 [--compare OTHER]\n"
    "       qiro-plot -h | --help | --version\n"
    "Reads a qiro report (default QIRO-OUTPUT.DAT), or the CSV that qiro writes with --csv, and\n"
    "draws its solution (-o) as SVG, PNG or PDF, by the name's extension or --format, and/or\n"
    "writes it as a CSV table (--csv).\n"
    "  -o PICTURE       draw the picture to PICTURE (.svg, .png or .pdf)\n"
    "  --format FORMAT  svg, png or pdf, whatever the extension of PICTURE\n"
    "  --csv CSV        write the tables to CSV\n"
    "  --orders LIST    draw only the derivatives of these orders, e.g. 0,1\n"
    "  --by-unknown     one panel per unknown, not one per unknown and order\n"
    "  --normalise      divide each curve by its largest magnitude\n"
    "  --log-x, --log-y logarithmic axes; values <= 0 are left out\n"
    "  --compare OTHER  draw OTHER (a report or CSV of qiro's columns) over the solution,\n"
    "                   with a panel of the difference\n"
    "  -h, --help       show this text and exit\n"
    "  --version        show the program's name and version and exit\n";

enum class Format { svg, png, pdf };

// Option values stay as the text given and are checked only after the whole command line is read.
// A repeated option therefore keeps its last value: with "--orders x --orders 1" the "x" is
// overwritten and not parsed.
struct Options {
  std::string report = "QIRO-OUTPUT.DAT";
  std::optional<std::string> picture;
  std::optional<std::string> format;
  std::optional<std::string> csv;
  std::optional<std::string> orders;
  std::optional<std::string> compare;
  PlotOptions plot;
  bool drawing_option = false;  // an option that only the picture uses was given
  bool help = false;
  bool version = false;
};

// The switch that ARG names in OPTIONS; none when ARG is no switch.
bool* switch_of(Options& options, const std::string& arg) {
  // The result points into OPTIONS, so read_options can set the switch through it and also compare
  // the address to see which one it was.
  if (arg == "-h" || arg == "--help") return &options.help;
  if (arg == "--version") return &options.version;
  if (arg == "--by-unknown") return &options.plot.by_unknown;
  if (arg == "--normalise" || arg == "--normalize") return &options.plot.normalise;
  if (arg == "--log-x") return &options.plot.log_x;
  if (arg == "--log-y") return &options.plot.log_y;
  return nullptr;
}

// The option with a value that ARG names in OPTIONS; none when ARG is no such option.
std::optional<std::string>* valued_option_of(Options& options, const std::string& arg) {
  if (arg == "-o") return &options.picture;
  if (arg == "--format") return &options.format;
  if (arg == "--csv") return &options.csv;
  if (arg == "--orders") return &options.orders;
  if (arg == "--compare") return &options.compare;
  return nullptr;
}

// The orders of LIST ("0,1,3"), increasing, each once; throws std::invalid_argument.
std::vector<int> read_orders(const std::string& list) {
  std::vector<int> orders;
  std::string_view rest = list;
  for (;;) {
    // Without a comma, find gives npos and substr takes all that is left.
    const std::string_view item = rest.substr(0, rest.find(','));
    int order = -1;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), order);
    // from_chars stops at the first character that does not fit, so "1x" fails the end test; "-1"
    // parses and needs the sign test. Blanks are not skipped, so "0, 1" is refused, and a number
    // too large for int sets error.
    if (item.empty() || error != std::errc() || end != item.data() + item.size() || order < 0) {
      throw std::invalid_argument("--orders takes orders 0, 1, ... separated by commas, not \"" +
                                  printable(list) + "\"");
    }
    orders.push_back(order);
    // An item as long as the rest was the last one. After "0," the rest is empty but the loop runs
    // again, so the trailing comma is refused as an empty item.
    if (item.size() == rest.size()) break;
    rest.remove_prefix(item.size() + 1);
  }
  // unique drops only neighbouring duplicates, hence the sort first: "3,0,3" becomes 0,3,3 and
  // then 0,3.
  std::sort(orders.begin(), orders.end());
  orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
  return orders;
}

// The options of ARGS; throws std::invalid_argument with the reason when they are wrong.
Options read_options(const std::vector<std::string>& args) {
  Options options;
  bool report_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (bool* flag = switch_of(options, arg)) {
      *flag = true;
      // Help and version are kept out, as they need no picture; the other switches all set fields
      // of options.plot.
      options.drawing_option = options.drawing_option || (flag != &options.help &&
                                                          flag != &options.version);
    } else if (std::optional<std::string>* value = valued_option_of(options, arg)) {
      // The next argument is taken as the value whatever it looks like, even with a leading dash;
      // ++i keeps the loop from reading it again as an option.
      if (i + 1 == args.size()) throw std::invalid_argument(arg + " needs a value");
      *value = args[++i];
      options.drawing_option = options.drawing_option || (value != &options.picture &&
                                                          value != &options.csv);
    } else if (arg.starts_with("-") || report_given) {
      throw std::invalid_argument("unexpected argument \"" + printable(arg) + "\"");
    } else {
      options.report = arg;
      report_given = true;
    }
  }
  // Returning before the checks below lets --help stand without an output. Errors found in the
  // loop, such as an unknown option, still come first.
  if (options.help || options.version) return options;
  if (!options.picture && !options.csv) {
    throw std::invalid_argument("nothing to write: give -o PICTURE and/or --csv CSV");
  }
  if (options.drawing_option && !options.picture) {
    throw std::invalid_argument("options of the picture without -o PICTURE");
  }
  if (options.orders) options.plot.orders = read_orders(*options.orders);
  return options;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold for non-ASCII bytes.
std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The format that --format names, else the extension of PICTURE; throws std::invalid_argument.
Format format_of(const Options& options) {
  // options.picture must be set. extension() keeps its dot, so "a.PNG" gives ".PNG", then "PNG",
  // then "png"; a name without extension gives an empty name, which matches no format.
  const std::string extension = std::filesystem::path(*options.picture).extension().string();
  const std::string name =
      lower_case(options.format ? *options.format : extension.substr(extension.empty() ? 0 : 1));
  constexpr std::array<std::pair<std::string_view, Format>, 3> formats = {
      {{"svg", Format::svg}, {"png", Format::png}, {"pdf", Format::pdf}}};
  for (const auto& [known, format] : formats) {
    if (name == known) return format;
  }
  if (options.format) {
    throw std::invalid_argument("--format takes svg, png or pdf, not \"" +
                                printable(*options.format) + "\"");
  }
  throw std::invalid_argument("cannot tell the format of \"" + printable(*options.picture) +
                              "\": end its name in .svg, .png or .pdf, or give --format");
}

// Reads the report or CSV PATH. Throws ReadError when it cannot be read, ReportError as
// read_solution.
Report read_solution_file(const std::string& path) {
  // Opening a directory as a stream can succeed on POSIX systems, so it is ruled out first. With
  // the error_code overload a failed query yields false instead of throwing, and the open below
  // then decides.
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
  // Buffered bytes may reach the disk only here, so the state is tested after close; that one test
  // also covers a failed open or a failed write.
  file.close();
  if (!file) err << "qiro-plot: " << printable(path) << ": cannot be written\n";
  return static_cast<bool>(file);
}

std::string picture_bytes(const Drawing& drawing, Format format) {
  switch (format) {
    case Format::png: return png_bytes(drawing);
    case Format::pdf: return pdf_bytes(drawing);
    // SVG leaves the switch for the final return. With no default label, compilers can warn when a
    // new Format has no case.
    case Format::svg: break;
  }
  return svg_text(drawing);
}

// Runs STEP, which reads or draws the file PATH; false, with a message on ERR naming the file,
// when it cannot be read, holds no solution, cannot be drawn or STEP fails.
template <typename Step>
bool step_on(const std::string& path, std::ostream& err, Step step) {
  try {
    // A false from STEP passes through without a message here, since write_file has already
    // printed its own.
    return step();
  } catch (const std::runtime_error& error) {  // ReadError, ReportError, a drawing's failure
    err << "qiro-plot: " << printable(path) << ": " << error.what() << "\n";
  } catch (const std::bad_alloc&) {
    err << "qiro-plot: " << printable(path)
        << ": not enough memory to read and draw the solution\n";
  }
  return false;
}

// The picture of REPORT, with OTHER of --compare over it.
std::string picture_of(const Report& report, const std::optional<Report>& other,
                       const Options& options, Format format) {
  std::optional<Comparison> compare;
  if (other) {
    // Comparison holds a pointer to the report in OTHER, which must outlive the drawing. The name
    // is the last part of the path only, so "runs/b.csv" is labelled "b.csv".
    compare = Comparison{&*other,
                         printable(std::filesystem::path(*options.compare).filename().string())};
  }
  return picture_bytes(draw_solution(report, options.plot, compare), format);
}

}  // namespace

Report read_solution(std::istream& in) {
  std::array<char, 1 << 16> piece{};
  in.read(piece.data(), piece.size());
  // A stream shorter than the buffer ends with eofbit and failbit set, so gcount tells how much
  // arrived. These bytes are already consumed and go to read_records as FIRST, which avoids
  // seeking back; PIECE must live until it returns.
  const std::string_view first(piece.data(), static_cast<std::size_t>(in.gcount()));
  if (starts_as_solution_csv(first)) {
    return read_records(in, *solution_csv_reader(), solution_csv_limits, first);
  }
  return read_records(in, *report_reader(), report_limits, first);
}

int run_plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::optional<Format> format;
  try {
    options = read_options(args);
    // An engaged format later doubles as the sign that a picture is wanted.
    if (options.picture && !options.help && !options.version) format = format_of(options);
  } catch (const std::invalid_argument& error) {
    err << "qiro-plot: " << error.what() << "\n" << usage;
    return 2;
  }
  if (options.help || options.version) {
    // Help wins when both switches are given.
    out << (options.help ? std::string(usage) : std::string("qiro-plot " QIRO_VERSION "\n"));
    return 0;
  }
  std::optional<Report> report;
  std::optional<Report> other;
  // The && chain fixes the order: both inputs are read before an output is opened, and the first
  // failure skips the rest, so an unwritable picture also means no CSV.
  const bool written =
      step_on(options.report, err, [&] {
        report = read_solution_file(options.report);
        return true;
      }) &&
      (!options.compare || step_on(*options.compare, err, [&] {
        other = read_solution_file(*options.compare);
        return true;
      })) &&
      (!format || step_on(options.report, err, [&] {
        // picture_of is evaluated before write_file opens the file, so a failed drawing leaves an
        // existing picture untouched. Such a failure is reported under the report's name, a failed
        // write under the picture's.
        return write_file(*options.picture, picture_of(*report, other, options, *format), err);
      })) &&
      (!options.csv || write_file(*options.csv, write_csv(*report), err));
  return written ? 0 : 1;
}

}  // namespace qiro::plot
