// Times LINSOL against the plain reference loops and against the threaded OpenBLAS's dgesv on
// the same well-conditioned random systems, on one thread and on all threads, and checks that
// LINSOL's solution is bit-identical to that of the reference loops. dgesv runs on one thread,
// on half the processors and on all of them; LINSOL on all of them is set against dgesv's best
// of the two (OpenBLAS is often faster on half of a machine's processors than on all). The
// reference solution of each size is computed once and kept in a file in the build directory.
//
// Flags beyond Google Benchmark's: --sizes=1000,2000,4000,10200 (the orders NT to run).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernels/kernels.hpp"
#include "support/reference_linsol.hpp"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
char* openblas_get_corename(void);
char* openblas_get_config(void);
void openblas_set_num_threads(int threads);
int openblas_get_num_threads(void);
int openblas_get_parallel(void);
}

namespace {

using qiro::Bounds;
using qiro::Matrix;

const double kEps = static_cast<double>(1.0e-12f);
constexpr std::uint64_t kSeed = 20230404;

// Entry KEY of a fixed stream of numbers uniform in [-1, 1) (splitmix64).
double uniform(std::uint64_t key) {
  std::uint64_t z = key * 0x9E3779B97F4A7C15ull + kSeed;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

struct Solution {
  std::vector<double> x;
  int kwj = -1;
  double seconds = 0.0;
  int exchanges = 0;     // rows exchanged by dgesv's pivoting
  int blas_threads = 0;  // the threads OpenBLAS reported for dgesv's solve
};

// The system of order NT: random entries in [-1, 1) (partial pivoting exchanges rows at
// nearly every step), and one right-hand side.
struct Problem {
  explicit Problem(int order)
      : nt(order), c1({Bounds{1, order}, Bounds{1, order}}), rhs({Bounds{1, order}, Bounds{1, 1}}) {
    const std::uint64_t n = static_cast<std::uint64_t>(order);
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= order; ++j) {
      for (int i = 1; i <= order; ++i) c1(i, j) = uniform((j - 1) * n + (i - 1));
    }
    for (int i = 1; i <= order; ++i) rhs(i, 1) = uniform(n * n + (i - 1));
  }
  int nt;
  Matrix c1;
  Matrix rhs;
  Solution reference;
  bool reference_cached = false;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string cache_path(int nt) {
  std::ostringstream path;
  path << QIRO_BENCH_CACHE_DIR << "/linsol-reference-nt" << nt << "-seed" << kSeed << ".bin";
  return path.str();
}

bool load_reference(Problem& p) {
  std::ifstream in(cache_path(p.nt), std::ios::binary);
  if (!in) return false;
  p.reference.x.resize(static_cast<std::size_t>(p.nt));
  in.read(reinterpret_cast<char*>(&p.reference.kwj), sizeof p.reference.kwj);
  in.read(reinterpret_cast<char*>(&p.reference.seconds), sizeof p.reference.seconds);
  in.read(reinterpret_cast<char*>(p.reference.x.data()),
          static_cast<std::streamsize>(p.nt * sizeof(double)));
  return static_cast<bool>(in);
}

void save_reference(const Problem& p) {
  std::ofstream out(cache_path(p.nt), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&p.reference.kwj), sizeof p.reference.kwj);
  out.write(reinterpret_cast<const char*>(&p.reference.seconds), sizeof p.reference.seconds);
  out.write(reinterpret_cast<const char*>(p.reference.x.data()),
            static_cast<std::streamsize>(p.nt * sizeof(double)));
}

// The problem of the size being run; one at a time, since the largest takes 0.8 GB.
std::unique_ptr<Problem> current;
Problem& problem(int nt) {
  if (!current || current->nt != nt) {
    current.reset();
    current = std::make_unique<Problem>(nt);
    current->reference_cached = load_reference(*current);
  }
  return *current;
}

// Solves a copy of the problem with solve(NT, NRHS, C1, RHS, EPS, KWJ), timed.
template <class Solver>
Solution timed_solve(const Problem& p, Solver solve) {
  Matrix c1 = p.c1;
  Matrix rhs = p.rhs;
  Solution s;
  const auto start = std::chrono::steady_clock::now();
  solve(p.nt, 1, c1, rhs, kEps, s.kwj);
  s.seconds = seconds_since(start);
  s.x.assign(rhs.data(), rhs.data() + p.nt);
  return s;
}

Solution run_reference(const Problem& p) { return timed_solve(p, qiro::reference::LINSOL); }

Solution run_linsol(const Problem& p, int threads) {
  omp_set_num_threads(threads);
  return timed_solve(p, qiro::LINSOL);
}

Solution run_dgesv(const Problem& p, int threads) {
  Matrix c1 = p.c1;
  Matrix rhs = p.rhs;
  std::vector<int> pivots(static_cast<std::size_t>(p.nt));
  const int one = 1;
  int info = 0;
  Solution s;
  openblas_set_num_threads(threads);
  s.blas_threads = openblas_get_num_threads();
  const auto start = std::chrono::steady_clock::now();
  dgesv_(&p.nt, &one, c1.data(), &p.nt, pivots.data(), rhs.data(), &p.nt, &info);
  s.seconds = seconds_since(start);
  s.kwj = info == 0 ? 0 : 1;
  s.x.assign(rhs.data(), rhs.data() + p.nt);
  for (int i = 0; i < p.nt; ++i) s.exchanges += pivots[static_cast<std::size_t>(i)] != i + 1;
  return s;
}

struct Row {
  int nt;
  int threads;
  std::string solver;
  double seconds;
  std::string note;
};
std::vector<Row> rows;
std::map<std::pair<int, int>, double> dgesv_seconds;

double gflops(int nt, double seconds) {
  const double n = nt;
  return 2.0 / 3.0 * n * n * n / seconds / 1e9;
}

std::string comparison(const Problem& p, const Solution& s) {
  if (p.reference.x.empty()) return "no reference";
  if (s.kwj != p.reference.kwj) return "KWJ differs";
  if (std::memcmp(s.x.data(), p.reference.x.data(), s.x.size() * sizeof(double)) == 0) {
    return "bit-identical";
  }
  double largest = 0.0;
  double difference = 0.0;
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    largest = std::max(largest, std::fabs(p.reference.x[i]));
    difference = std::max(difference, std::fabs(s.x[i] - p.reference.x[i]));
  }
  char text[64];
  std::snprintf(text, sizeof text, "differs, max rel %.1e", difference / largest);
  return text;
}

// Runs SOLVE once per iteration, times the solve alone, and records the fastest.
template <class Solve>
Solution timed(benchmark::State& state, Solve solve) {
  Solution best;
  best.seconds = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    Solution s = solve();
    state.SetIterationTime(s.seconds);
    if (s.seconds < best.seconds) best = std::move(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return best;
}

void bench_reference(benchmark::State& state, int nt) {
  Problem& p = problem(nt);
  for (auto _ : state) {
    if (!p.reference_cached) {
      p.reference = run_reference(p);
      save_reference(p);
    }
    state.SetIterationTime(p.reference.seconds);
  }
  state.counters["GFLOP/s"] = gflops(nt, p.reference.seconds);
  rows.push_back({nt, 1, "reference loops", p.reference.seconds,
                  p.reference_cached ? "cached from an earlier run" : ""});
}

void bench_dgesv(benchmark::State& state, int nt, int threads) {
  const Problem& p = problem(nt);
  const Solution best = timed(state, [&] { return run_dgesv(p, threads); });
  state.counters["GFLOP/s"] = gflops(nt, best.seconds);
  dgesv_seconds[{nt, threads}] = best.seconds;
  std::ostringstream note;
  note << comparison(p, best) << ", " << best.exchanges << " exchanges, BLAS threads "
       << best.blas_threads;
  rows.push_back({nt, threads, "OpenBLAS dgesv", best.seconds, note.str()});
}

void bench_linsol(benchmark::State& state, int nt, int threads) {
  const Problem& p = problem(nt);
  const Solution best = timed(state, [&] { return run_linsol(p, threads); });
  state.counters["GFLOP/s"] = gflops(nt, best.seconds);
  const std::string note = comparison(p, best);
  state.counters["identical"] = note == "bit-identical";
  rows.push_back({nt, threads, "LINSOL", best.seconds, note});
}

// SOLVER/NT, or SOLVER/NT/THREADS.
std::string benchmark_name(const char* solver, int nt, int threads = 0) {
  std::ostringstream name;
  name << solver << '/' << nt;
  if (threads > 0) name << '/' << threads;
  return name.str();
}

int iterations(int nt) { return nt <= 1000 ? 10 : nt <= 2000 ? 5 : nt <= 4000 ? 3 : 2; }

std::vector<int> sizes_from(int& argc, char** argv) {
  std::vector<int> sizes = {1000, 2000, 4000, 10200};
  int kept = 1;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg.rfind("--sizes=", 0) == 0) {
      sizes.clear();
      std::istringstream list(arg.substr(8));
      for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stoi(item));
    } else {
      argv[kept++] = argv[a];
    }
  }
  argc = kept;
  return sizes;
}

// The thread counts of the runs on many threads: half the processors and all of them.
int half_of(int all_threads) { return std::max(1, all_threads / 2); }

// The thread counts dgesv runs on beside LINSOL on THREADS: one on one; on many, half the
// processors (unless that is one, which the run on one thread measures) and all of them.
std::vector<int> dgesv_threads(int threads, int all_threads) {
  if (threads == 1) return {1};
  if (half_of(all_threads) == 1) return {threads};
  return {half_of(all_threads), threads};
}

// dgesv's time that a run of NT on THREADS is set against: dgesv's on one thread for one
// thread; on many threads, the best of dgesv's on half and on all the processors.
const double* anchor_seconds(int nt, int threads, int all_threads) {
  const auto one = dgesv_seconds.find({nt, threads});
  if (threads == 1) return one == dgesv_seconds.end() ? nullptr : &one->second;
  const double* best = nullptr;
  for (const int t : {half_of(all_threads), all_threads}) {
    const auto d = dgesv_seconds.find({nt, t});
    if (d != dgesv_seconds.end() && (best == nullptr || d->second < *best)) best = &d->second;
  }
  return best;
}

// The file that dgesv_ was loaded from.
const char* blas_library() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&dgesv_), &info) == 0 || info.dli_fname == nullptr) {
    return "(unknown)";
  }
  return info.dli_fname;
}

const char* blas_threading() {
  switch (openblas_get_parallel()) {
    case 0: return "serial";
    case 1: return "threaded (pthreads)";
    case 2: return "threaded (OpenMP)";
    default: return "unknown";
  }
}

void print_table(int all_threads) {
  std::printf(
      "\nLINSOL, reference loops and OpenBLAS dgesv (best of the runs; GFLOP/s counts "
      "2/3*NT^3; speed vs dgesv = dgesv seconds / seconds: on one thread dgesv's on one, on %d "
      "threads the best of dgesv's on %d and on %d)\n",
      all_threads, half_of(all_threads), all_threads);
  std::printf("OpenBLAS: %s, %s; core: %s; config: %s; OPENBLAS_CORETYPE=%s; all threads = %d\n\n",
              blas_library(), blas_threading(), openblas_get_corename(), openblas_get_config(),
              std::getenv("OPENBLAS_CORETYPE") ? std::getenv("OPENBLAS_CORETYPE") : "(unset)",
              all_threads);
  std::printf("| %6s | %7s | %-15s | %8s | %7s | %8s | %-62s |\n", "NT", "threads", "solver",
              "seconds", "GFLOP/s", "vs dgesv", "solution");
  std::printf(
      "|--------|---------|-----------------|----------|---------|----------|"
      "----------------------------------------------------------------|\n");
  for (const Row& r : rows) {
    const double* anchor = anchor_seconds(r.nt, r.threads, all_threads);
    char ratio[16] = "";
    if (anchor != nullptr) std::snprintf(ratio, sizeof ratio, "%.2f", *anchor / r.seconds);
    std::printf("| %6d | %7d | %-15s | %8.3f | %7.1f | %8s | %-62s |\n", r.nt, r.threads,
                r.solver.c_str(), r.seconds, gflops(r.nt, r.seconds), ratio, r.note.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> sizes = sizes_from(argc, argv);
  const int all_threads = omp_get_max_threads();
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("openblas_core", openblas_get_corename());
  for (const int nt : sizes) {
    benchmark::RegisterBenchmark(benchmark_name("reference", nt).c_str(), bench_reference, nt)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    for (const int threads : {1, all_threads}) {
      for (const int blas_threads : dgesv_threads(threads, all_threads)) {
        benchmark::RegisterBenchmark(benchmark_name("dgesv", nt, blas_threads).c_str(),
                                     bench_dgesv, nt, blas_threads)
            ->Iterations(iterations(nt))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
      benchmark::RegisterBenchmark(benchmark_name("LINSOL", nt, threads).c_str(), bench_linsol, nt,
                                   threads)
          ->Iterations(iterations(nt))
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      if (all_threads == 1) break;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_table(all_threads);
  return 0;
}
