#include "driver/program.hpp"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_end.hpp"
#include "driver/console.hpp"
#include "driver/input_file.hpp"
#include "driver/input_reader.hpp"
#include "driver/pause.hpp"
#include "driver/report_file.hpp"
#include "driver/run_parameters.hpp"
#include "report/record_writer.hpp"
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
  text.append(error.what());
  text.append("\r\n");
  write_error_text(error_out, text);
  std::fflush(error_out);
}

// Writes the rejection to the report as one list-directed record and to standard error.
void report_rejection(RecordSink& report, std::FILE* error_out, const RunRejected& rejection) {
  const std::string_view text = rejection.what();
  write_list(report, {text});
  const std::size_t start = text.find_first_not_of(' ');
  write_error_text(error_out, text.substr(start == std::string_view::npos ? text.size() : start));
  write_error_text(error_out, "\r\n");
  std::fflush(error_out);
}

int stop(Console& console, int exit_code) {
  console.end_pending_line();
  console.write_text("Stop - Program terminated.\r\n");
  return exit_code;
}

// Connects the files, reads and checks the input, solves and pauses; returns the exit code or
// ends by an exception.
int run(Console& console, std::optional<ReportFile>& report, std::FILE* error_out) {
  InputFile input(kInputFileName);
  report.emplace(kReportFileName);
  try {
    InputReader reader(input, input.name());
    const RunParameters p = read_run_parameters(reader);
    check_run_parameters(p);
    RunChannels channels{*report, console};
    BVPSOL(p.A, p.B, p.R, p.T, p.MPT, p.MDL, p.N, p.MORD, p.MAUX, channels);
  } catch (const RunRejected& rejection) {
    report_rejection(*report, error_out, rejection);
    throw RunStopped{2};
  }
  write_list(console, {kCompletionLine});
  pause(console, error_out);
  return stop(console, 0);
}

}  // namespace

int run_program(std::FILE* console_out, std::FILE* console_in, std::FILE* error_out) {
  Console console(console_out, console_in);
  std::optional<ReportFile> report;
  int exit_code = 1;
  try {
    exit_code = run(console, report, error_out);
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
  console.end_pending_line();
  console.flush();
  return exit_code;
}

}  // namespace qiro
