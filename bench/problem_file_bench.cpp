// The cost of posing a problem from a problem file: qiro-expr's PROBDEF reading
// QIRO-PROBLEM.DAT in the working directory and writing the problem tables, for the input
// given on the command line, timed alone (the rest of the run is the program's as always).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/input_reader.hpp"
#include "driver/run_parameters.hpp"
#include "problem/probdef.hpp"
#include "solver/core_tables.hpp"

namespace {

void posing(benchmark::State& state, const std::string& input) {
  qiro::StringByteSource source(input);
  qiro::InputReader reader(source, "QIRO-INPUT.DAT");
  const qiro::RunParameters p = qiro::read_run_parameters(reader);
  std::int32_t MM = 1;
  for (std::int32_t j = 1; j <= p.R; ++j) MM = std::max(MM, p.MORD(j));
  const qiro::SystemShape shape =
      qiro::make_shape(p.R, MM, p.N, p.T, (p.N + 1) * p.R + p.T, p.MORD);
  qiro::CoreTables tables = qiro::create_tables(shape);
  for (auto _ : state) {
    qiro::KeqTable KEQ(tables.KEQ, "KEQ");
    qiro::PeqTable PEQ(tables.PEQ, "PEQ");
    qiro::FeqTable FEQ(tables.FEQ, "FEQ");
    qiro::BcodeTable BCODE(tables.BCODE, "BCODE");
    qiro::BcoefTable BCOEF(tables.BCOEF, "BCOEF");
    qiro::BnodeTable BNODE(tables.BNODE, "BNODE");
    qiro::BvalVector BVAL(tables.BVAL, "BVAL");
    const qiro::IntVector MAUX(p.MAUX, "MAUX");
    qiro::PROBDEF(p.A, p.B, p.R, MM, p.N, p.T, MAUX, KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE, BVAL);
    benchmark::DoNotOptimize(tables.FEQ.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s NAME INPUT-TEXT (in a directory with QIRO-PROBLEM.DAT)\n",
                 argv[0]);
    return 2;
  }
  benchmark::RegisterBenchmark(argv[1], posing, std::string(argv[2]))
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
