// The peak of one core for the update c := c - a*b on four-lane vectors in its two forms: a
// multiply and a separate subtract (what LINSOL does, so that every product is rounded before
// it is subtracted), and one fused multiply-subtract (what OpenBLAS's dgesv does, one rounding).
// The 8 by 6 tile of LINSOL's product kernel, on packed operands in the first-level cache,
// against the same tile written with fused operations; the counters give GFLOP/s, two
// operations per entry and step.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdint>
#include <vector>

#include "kernels/linsol/block_update.hpp"

namespace {

// The tile: KC steps over strips of 8 and tiles of 6, as block_update::subtract_products takes
// them.
constexpr qiro::Index kTileSteps = 256;
constexpr int kTileRepeats = 512;

constexpr qiro::Index kStripRows = qiro::block_update::kStripRows;
constexpr qiro::Index kTileColumns = qiro::block_update::kTileColumns;

struct Tile {
  std::vector<double> a = std::vector<double>(kStripRows * kTileSteps, 1e-3);
  std::vector<double> b = std::vector<double>(kTileColumns * kTileSteps, 1e-3);
  std::vector<double> c = std::vector<double>(kStripRows * kTileColumns, 1.0);
};

double linsol_tile(std::int64_t repeats) {
  static Tile t;
  for (std::int64_t r = 0; r < repeats; ++r) {
    qiro::block_update::subtract_products(8, 6, kTileSteps, t.a.data(), 8 * kTileSteps,
                                          t.b.data(), 6 * kTileSteps, t.c.data(), 8);
  }
  return t.c[0];
}

[[gnu::target("avx2,fma"), gnu::noinline]] double fused_tile(std::int64_t repeats) {
  static Tile t;
  for (std::int64_t r = 0; r < repeats; ++r) {
    __m256d acc[2][6];
    for (int j = 0; j < 6; ++j) {
      acc[0][j] = _mm256_loadu_pd(t.c.data() + j * 8);
      acc[1][j] = _mm256_loadu_pd(t.c.data() + j * 8 + 4);
    }
    for (qiro::Index p = 0; p < kTileSteps; ++p) {
      const __m256d a0 = _mm256_loadu_pd(t.a.data() + p * 8);
      const __m256d a1 = _mm256_loadu_pd(t.a.data() + p * 8 + 4);
#pragma GCC unroll 6
      for (int j = 0; j < 6; ++j) {
        const __m256d bpj = _mm256_broadcast_sd(t.b.data() + p * 6 + j);
        acc[0][j] = _mm256_fnmadd_pd(a0, bpj, acc[0][j]);
        acc[1][j] = _mm256_fnmadd_pd(a1, bpj, acc[1][j]);
      }
    }
    for (int j = 0; j < 6; ++j) {
      _mm256_storeu_pd(t.c.data() + j * 8, acc[0][j]);
      _mm256_storeu_pd(t.c.data() + j * 8 + 4, acc[1][j]);
    }
  }
  return t.c[0];
}

template <double (*Kernel)(std::int64_t)>
void tile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kernel(kTileRepeats));
  state.counters["GFLOP/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTileRepeats * kTileSteps * 8 * 6 * 2 / 1e9,
      benchmark::Counter::kIsRate);
}

BENCHMARK(tile<linsol_tile>)->Name("LINSOL tile: multiply then subtract")->MinTime(0.5);
BENCHMARK(tile<fused_tile>)->Name("the same tile: fused multiply-subtract")->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
