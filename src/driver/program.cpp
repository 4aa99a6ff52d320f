#include "driver/program.hpp"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_end.hpp"
#include "driver/command_line.hpp"
#include "driver/console.hpp"
#include "driver/guess_file.hpp"
#include "driver/input_file.hpp"
#include "driver/input_reader.hpp"
#include "driver/output_file.hpp"
#include "driver/pause.hpp"
#include "driver/points_file.hpp"
#include "driver/report_file.hpp"
#include "driver/run_files.hpp"
#include "driver/run_parameters.hpp"
#include "report/record_writer.hpp"
#include "report/report_texts.hpp"
#include "solver/bvpsol.hpp"

namespace qiro {

namespace {

constexpr std::string_view kCompletionLine = "QIRO DONE!-20230404";

void write_error_text(std::FILE* error_out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), error_out);
}

std::string_view operation_part(Operation operation) {
  switch (operation) {
    case Operation::Open:
      return ": OPEN(";
    case Operation::Read:
      return ": READ(";
    case Operation::Write:
      return ": WRITE(";
    case Operation::Allocate:
      break;
  }
  return "";
}

void report_run_time_error(std::FILE* error_out, const RunTimeError& error) {
  std::string text = "\r\nrun-time error F" + std::to_string(error.number());
  if (error.operation() != Operation::Allocate) {
    text.append(operation_part(error.operation()));
    text.append(error.channel());
    text.append(")");
  }
  text.append("\r\n- ");
  text.append(report_texts::without_control_bytes(error.what()));
  text.append("\r\n");
  write_error_text(error_out, text);
  std::fflush(error_out);
}

// Writes the rejection to the report as one list-directed record and to standard error, with
// its detail on standard error; a control byte in either is shown as \xHH, never sent raw.
void report_rejection(RecordSink& report, std::FILE* error_out, const RunRejected& rejection) {
  const std::string text = report_texts::without_control_bytes(rejection.what());
  write_list(report, {text});
  const std::size_t start = text.find_first_not_of(' ');
  write_error_text(error_out, std::string_view(text).substr(start == std::string::npos ? text.size() : start));
  if (!rejection.detail().empty()) {
    write_error_text(error_out, ": " + report_texts::without_control_bytes(rejection.detail()));
  }
  write_error_text(error_out, "\r\n");
  std::fflush(error_out);
}

// The run's messages to the user on standard error (and the progress of Newton's method), each
// record ended by CR LF, as the other texts there.
class ErrorMessages : public RecordSink {
 public:
  explicit ErrorMessages(std::FILE* error_out) : error_out_(error_out) {}
  void write_record(std::string_view record) override {
    write_error_text(error_out_, record);
    write_error_text(error_out_, "\r\n");
    std::fflush(error_out_);
  }

 private:
  std::FILE* error_out_;
};

// The files that the command line asks for beside the report. They are opened once the run
// holds the report file, before anything is written: a run refused its report file touches
// none of them.
struct OutputFiles {
  std::optional<OutputFile> solution;
  std::optional<OutputFile> estimate;
  std::optional<OutputFile> tables;
  std::optional<OutputFile> points;
  // The points of --at, read once the outputs are open, or the count of --at-count.
  std::optional<std::string> points_file;
  std::vector<double> point_abscissas;
  std::int32_t point_count = 0;

  explicit OutputFiles(const CommandLine& line)
      : points_file(line.points_file), point_count(line.point_count.value_or(0)) {
    if (line.csv_file) solution.emplace(*line.csv_file);
    if (line.estimate_file) estimate.emplace(*line.estimate_file);
    if (line.tables_file) tables.emplace(*line.tables_file);
    if (line.at_file) points.emplace(*line.at_file);
  }
  void open() {
    for (std::optional<OutputFile>* file : {&solution, &estimate, &tables, &points}) {
      if (*file) (*file)->open();
    }
    if (points_file) point_abscissas = read_points_file(*points_file);
  }
  ExtraOutputs channels() {
    return ExtraOutputs{channel(solution), channel(estimate), channel(tables), channel(points),
                        point_abscissas,   point_count};
  }
  // Removes what a run that ended early did not complete, and older files of those names.
  void discard_incomplete() {
    for (std::optional<OutputFile>* file : {&solution, &estimate, &tables, &points}) {
      if (*file) (*file)->discard();
    }
  }

 private:
  static OutputSink* channel(std::optional<OutputFile>& file) { return file ? &*file : nullptr; }
};

int stop(Console& console, int exit_code) {
  console.end_pending_line();
  console.write_text("Stop - Program terminated.\r\n");
  return exit_code;
}

// Connects the files, reads and checks the input, solves and pauses; returns the exit code or
// ends by an exception.
int run(Console& console, std::optional<ReportFile>& report, OutputFiles& outputs,
        const std::vector<std::string>& problem_files, const CommandLine& line,
        std::FILE* error_out) {
  // Local rules of a chosen order, and the meshes of a tolerance, exist on the local-rule
  // path only.
  const SolvePath path = line.sparse || line.order != 0 || line.tolerance
                             ? SolvePath::kLocalRules
                             : SolvePath::kGlobalMatrix;
  MeshControl mesh;
  if (line.tolerance) mesh.tolerance = *line.tolerance;
  if (line.max_nodes) mesh.max_nodes = *line.max_nodes;
  InputFile input(kInputFileName);
  check_report_is_no_input(problem_files);
  report.emplace(kReportFileName);
  outputs.open();
  try {
    InputReader reader(input, input.name());
    const RunParameters p = read_run_parameters(reader);
    check_run_parameters(p);
    ErrorMessages messages(error_out);
    RunChannels channels{*report, console, nullptr, outputs.channels(), path, &messages,
                         line.order, mesh};
    std::optional<SolutionOnNodes> guess;
    if (line.guess_file) guess = read_guess_file(*line.guess_file);
    NewtonControls controls;
    if (line.newton_tol) controls.tolerance = *line.newton_tol;
    if (line.newton_max) controls.max_iterations = *line.newton_max;
    channels.nonlinear = NonlinearSettings{controls, guess ? &*guess : nullptr, &messages};
    BVPSOL(p.A, p.B, p.R, p.T, p.MPT, p.MDL, p.N, p.MORD, p.MAUX, channels);
  } catch (const RunRejected& rejection) {
    report_rejection(*report, error_out, rejection);
    throw RunStopped{2};
  }
  write_list(console, {kCompletionLine});
  pause(console, error_out);
  return stop(console, 0);
}

// Reads the command line. Returns the exit code when it ends the program there (--help,
// --version, or a command line that cannot be run, refused with the usage on standard error).
std::optional<int> take_command_line(const std::vector<std::string>& arguments,
                                     std::string_view program,
                                     const std::vector<std::string>& problem_files,
                                     CommandLine& line, std::FILE* console_out,
                                     std::FILE* error_out) {
  try {
    line = read_command_line(arguments, problem_files);
  } catch (const CommandLineError& error) {
    write_error_text(error_out, std::string(program) + ": " + error.what() + "\r\n" +
                                    usage_text(program));
    std::fflush(error_out);
    return 2;
  }
  if (!line.help && !line.version) return std::nullopt;
  const std::string text = line.help ? help_text(program, problem_files) : version_text(program);
  std::fwrite(text.data(), 1, text.size(), console_out);
  std::fflush(console_out);
  return 0;
}

}  // namespace

int run_program(const std::vector<std::string>& arguments, std::string_view program,
                const std::vector<std::string>& problem_files, std::FILE* console_out,
                std::FILE* console_in, std::FILE* error_out) {
  CommandLine line;
  if (const auto ended = take_command_line(arguments, program, problem_files, line, console_out,
                                           error_out)) {
    return *ended;
  }
  Console console(console_out, console_in);
  std::optional<ReportFile> report;
  OutputFiles outputs(line);
  int exit_code = 1;
  try {
    exit_code = run(console, report, outputs, problem_files, line, error_out);
  } catch (const RunStopped& stopped) {
    exit_code = stop(console, stopped.exit_code);
  } catch (const RunTimeError& error) {
    report_run_time_error(error_out, error);
  } catch (const std::bad_alloc&) {
    report_run_time_error(error_out,
                          RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "", "storage exhausted"));
  }
  // The program end: the report file is closed, then the pending line end is written.
  try {
    if (report) report->close();
  } catch (const RunTimeError& error) {
    if (exit_code != 1) report_run_time_error(error_out, error);
    exit_code = 1;
  }
  outputs.discard_incomplete();
  console.end_pending_line();
  console.flush();
  return exit_code;
}

}  // namespace qiro
