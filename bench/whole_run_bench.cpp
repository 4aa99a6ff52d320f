// Whole runs of the program on its large workloads, in-process: the wall time of the run, the
// time of each stage of the solve, and the peak resident memory. Built once per problem
// definition; the input is the benchmark's argument.
//
// Each workload runs three times: "NAME" writes its report through the program's report file,
// every record to the file as it is written; "NAME buffered" writes it through a buffer of 1024
// bytes that goes to the file when full and at the end, so that the two report stages give
// the cost of writing every record through; "NAME --estimate" is the first with the error
// estimate of --estimate (its output discarded), whose coarser solves are the stage
// "estimate".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/console.hpp"
#include "driver/input_reader.hpp"
#include "driver/report_file.hpp"
#include "driver/run_parameters.hpp"
#include "report/record_sink.hpp"
#include "solver/bvpsol.hpp"

namespace {

// A report file whose records go out in blocks of 1024 bytes, and the rest at close.
class BufferedReport : public qiro::RecordSink {
 public:
  explicit BufferedReport(const char* name)
      : fd_(::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw std::runtime_error("cannot create the report file");
  }
  ~BufferedReport() override { close(); }

  void write_record(std::string_view record) override {
    buffer_.append(record);
    buffer_.append("\r\n");
    while (buffer_.size() >= kBlock) {
      write_out(std::string_view(buffer_).substr(0, kBlock));
      buffer_.erase(0, kBlock);
    }
  }

  void close() {
    if (fd_ < 0) return;
    write_out(buffer_);
    buffer_.clear();
    ::close(fd_);
    fd_ = -1;
  }

 private:
  void write_out(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) throw std::runtime_error("cannot write the report file");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  static constexpr std::size_t kBlock = 1024;
  int fd_;
  std::string buffer_;
};

// Takes the records of an output and keeps nothing.
struct DiscardedOutput : qiro::OutputSink {
  void write_record(std::string_view) override {}
  void complete() override {}
};

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

template <class Report>
void whole_run(benchmark::State& state, const std::string& input, bool with_estimate) {
  for (auto _ : state) {
    qiro::StringByteSource source(input);
    qiro::InputReader reader(source, "QIRO-INPUT.DAT");
    const qiro::RunParameters p = qiro::read_run_parameters(reader);
    qiro::check_run_parameters(p);
    std::FILE* null_console = std::fopen("/dev/null", "w");
    qiro::Console console(null_console, stdin);
    Report report(QIRO_BENCH_REPORT);
    qiro::StageTimes stages;
    qiro::RunChannels channels{report, console, &stages};
    DiscardedOutput estimate;
    if (with_estimate) channels.outputs.estimate = &estimate;
    const auto start = std::chrono::steady_clock::now();
    qiro::BVPSOL(p.A, p.B, p.R, p.T, p.MPT, p.MDL, p.N, p.MORD, p.MAUX, channels);
    report.close();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(null_console);
    state.SetIterationTime(wall);
    state.counters["NT"] = (p.N + 1.0) * p.R + p.T;
    state.counters["tables_s"] = stages.tables;
    state.counters["integration_s"] = stages.integration;
    state.counters["assembly_s"] = stages.assembly;
    state.counters["solve_s"] = stages.solve;
    state.counters["recovery_s"] = stages.recovery;
    state.counters["report_s"] = stages.report;
    state.counters["estimate_s"] = stages.estimate;
    state.counters["run_over_solve"] = wall / stages.solve;
    state.counters["peak_MiB"] = peak_resident_mib();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s NAME INPUT-TEXT\n", argv[0]);
    return 2;
  }
  const std::string name = argv[1];
  const std::string input = argv[2];
  benchmark::RegisterBenchmark(name.c_str(), whole_run<qiro::ReportFile>, input, false)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark((name + " buffered").c_str(), whole_run<BufferedReport>, input,
                               false)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark((name + " --estimate").c_str(), whole_run<qiro::ReportFile>,
                               input, true)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
