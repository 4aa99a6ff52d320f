// Whole runs of the program on its large workloads, in-process: the wall time of the run, the
// time of each stage of the solve, and the peak resident memory. Built once per problem
// definition; the input is the benchmark's argument.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "driver/console.hpp"
#include "driver/input_reader.hpp"
#include "driver/report_file.hpp"
#include "driver/run_parameters.hpp"
#include "solver/bvpsol.hpp"

namespace {

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void whole_run(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    qiro::StringByteSource source(input);
    qiro::InputReader reader(source, "QIRO-INPUT.DAT");
    const qiro::RunParameters p = qiro::read_run_parameters(reader);
    qiro::check_run_parameters(p);
    std::FILE* null_console = std::fopen("/dev/null", "w");
    qiro::Console console(null_console, stdin);
    qiro::ReportFile report(QIRO_BENCH_REPORT);
    qiro::StageTimes stages;
    qiro::RunChannels channels{report, console, &stages};
    const auto start = std::chrono::steady_clock::now();
    qiro::BVPSOL(p.A, p.B, p.R, p.T, p.MPT, p.MDL, p.N, p.MORD, p.MAUX, channels);
    report.close();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(null_console);
    state.SetIterationTime(wall);
    state.counters["NT"] = (p.N + 1.0) * p.R + p.T;
    state.counters["assembly_s"] = stages.assembly;
    state.counters["solve_s"] = stages.solve;
    state.counters["recovery_s"] = stages.recovery;
    state.counters["report_s"] = stages.report;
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
  benchmark::RegisterBenchmark(argv[1], whole_run, std::string(argv[2]))
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
