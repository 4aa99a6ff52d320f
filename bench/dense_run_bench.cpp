// Whole runs of the program on the dense path against the threaded OpenBLAS's dgesv of the
// same order, measured in one run: the built-in problem of the sample input, N changed (R = 2,
// T = 4, MDL = 2, so NT = 2*(N+1)+4), each program started as a process in a directory of its
// own and timed from its start to its exit, against dgesv of a random system of order NT on
// half and on all processors, as the LINSOL benchmark takes it. dgesv works in storage brought
// in beforehand; before each run of a program as much memory as the run takes is brought in
// and given back, so that the run finds the system's free memory at hand. The runs are
// interleaved (each repeat runs every program and both dgesv settings once, in an order that
// turns from repeat to repeat), and the table gives the medians, the ratio dgesv / whole run of
// the medians (dgesv at the better of its two medians) and the range of the same ratio within
// single repeats.
//
// Usage: dense_run_bench [--sizes=1000,2000,5000] [--repeats=15] PROGRAM [PROGRAM...]
// Each PROGRAM is a qiro of the built-in problem; naming two (a build before a change and one
// after) compares them in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void openblas_set_num_threads(int threads);
int openblas_get_num_threads(void);
}

extern char** environ;

namespace {

constexpr std::uint64_t kSeed = 20230404;
// Long enough for OpenBLAS's threads to stop waiting for work and sleep.
constexpr std::chrono::milliseconds kBlasThreadsIdle{300};

// Entry KEY of a fixed stream of numbers uniform in [-1, 1) (splitmix64), as the LINSOL
// benchmark draws its systems.
double uniform(std::uint64_t key) {
  std::uint64_t z = key * 0x9E3779B97F4A7C15ull + kSeed;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A random system of order NT and the storage of the copy that dgesv destroys, touched once
// beforehand so that no run of dgesv pays for bringing in its pages.
struct RandomSystem {
  explicit RandomSystem(int order)
      : nt(order),
        matrix(static_cast<std::size_t>(order) * order),
        rhs(static_cast<std::size_t>(order)),
        a(matrix.size()),
        b(rhs.size()),
        pivots(rhs.size()) {
    const auto n = static_cast<std::uint64_t>(order);
    for (std::uint64_t k = 0; k < n * n; ++k) matrix[k] = uniform(k);
    for (std::uint64_t i = 0; i < n; ++i) rhs[i] = uniform(n * n + i);
  }
  int nt;
  std::vector<double> matrix, rhs, a, b;
  std::vector<int> pivots;
};

// Seconds of one dgesv of the system on THREADS threads.
double timed_dgesv(RandomSystem& s, int threads) {
  std::copy(s.matrix.begin(), s.matrix.end(), s.a.begin());
  std::copy(s.rhs.begin(), s.rhs.end(), s.b.begin());
  openblas_set_num_threads(threads);
  const int one = 1;
  int info = 0;
  const auto start = std::chrono::steady_clock::now();
  dgesv_(&s.nt, &one, s.a.data(), &s.nt, s.pivots.data(), s.b.data(), &s.nt, &info);
  const double seconds = seconds_since(start);
  if (info != 0) throw std::runtime_error("dgesv found the random system singular");
  // OpenBLAS's threads keep their processors busy for a while after a call, waiting for the
  // next one; the program run next must not find them there.
  std::this_thread::sleep_for(kBlasThreadsIdle);
  return seconds;
}

// Brings BYTES of memory in on every processor and gives it back to the system, so that the
// run that follows finds free memory at hand, as a run right after another does. (A virtual
// machine may hand memory that has been free for a while back to its host, and taking it again
// costs a run that meets it far more than the run itself: on the machine of the tables, whose
// system gives back memory free for about two seconds, several milliseconds per MiB.)
void have_memory_at_hand(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  ::madvise(p, bytes, MADV_HUGEPAGE);
  char* memory = static_cast<char*>(p);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> team;
  for (unsigned t = 0; t < threads; ++t) {
    team.emplace_back([=] {
      const std::size_t stride = threads * std::size_t{4096};
      for (std::size_t page = t * std::size_t{4096}; page < bytes; page += stride) memory[page] = 1;
    });
  }
  for (std::thread& thread : team) thread.join();
  ::munmap(p, bytes);
}

// The memory a run of order NT takes, about: C1, AINT and LINSOL's work.
std::size_t run_bytes(int nt) {
  const auto n = static_cast<std::size_t>(nt);
  return 8 * n * n * 3 / 2 + (std::size_t{64} << 20);
}

// Seconds of one whole run of PROGRAM in DIRECTORY, standard input and output on /dev/null.
double timed_run(const std::string& program, const std::string& directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " did not end with exit code 0");
  }
  return seconds;
}

// The directory of the runs at N: the sample input with N changed.
std::string run_directory(const std::string& root, int n) {
  const std::string directory = root + "/n" + std::to_string(n);
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create " + directory);
  }
  std::ofstream input(directory + "/QIRO-INPUT.DAT", std::ios::binary);
  input << "R T MPT MDL N A B\r\n2 4 2 2 " << n
        << " 0.0 1.0\r\norders of the unknown functions\r\n2 2\r\nauxiliary integers\r\n0 0\r\n";
  return directory;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::vector<int> list_of(const std::string& text) {
  std::vector<int> values;
  std::istringstream list(text);
  for (std::string item; std::getline(list, item, ',');) values.push_back(std::stoi(item));
  return values;
}

// The times of one size: dgesv on half and on all processors, and each program, per repeat.
struct SizeTimes {
  int n;
  int nt;
  std::vector<double> dgesv_half, dgesv_all;
  std::vector<std::vector<double>> runs;
};

SizeTimes measure(int n, int repeats, const std::vector<std::string>& programs,
                  const std::string& root, int all_threads) {
  const int half = std::max(1, all_threads / 2);
  SizeTimes times{n, 2 * (n + 1) + 4, {}, {}, std::vector<std::vector<double>>(programs.size())};
  RandomSystem system(times.nt);
  const std::string directory = run_directory(root, n);
  // One of each before the repeats, untimed: the first run of a program reads it from the disk.
  for (const std::string& program : programs) timed_run(program, directory);
  timed_dgesv(system, all_threads);
  const int kinds = static_cast<int>(programs.size()) + 2;
  for (int r = 0; r < repeats; ++r) {
    for (int step = 0; step < kinds; ++step) {
      const int kind = (step + r) % kinds;
      if (kind == 0) {
        times.dgesv_half.push_back(timed_dgesv(system, half));
      } else if (kind == 1) {
        times.dgesv_all.push_back(timed_dgesv(system, all_threads));
      } else {
        have_memory_at_hand(run_bytes(times.nt));
        times.runs[kind - 2].push_back(timed_run(programs[kind - 2], directory));
      }
    }
  }
  return times;
}

void print_table(const std::vector<SizeTimes>& sizes, const std::vector<std::string>& programs,
                 int all_threads, int repeats) {
  std::printf("\nWhole runs of the built-in problem against OpenBLAS dgesv of the same order "
              "(medians of %d interleaved repeats; dgesv on %d and on %d threads, the better "
              "median taken; ratio = dgesv s / run s)\n\n",
              repeats, std::max(1, all_threads / 2), all_threads);
  std::printf("| %5s | %6s | %-24s | %8s | %8s | %8s | %8s | %18s |\n", "N", "NT", "program",
              "dgesv/h", "dgesv/a", "run s", "ratio", "ratio in a repeat");
  std::printf("|-------|--------|--------------------------|----------|----------|----------|"
              "----------|--------------------|\n");
  for (const SizeTimes& t : sizes) {
    const double half = median(t.dgesv_half);
    const double all = median(t.dgesv_all);
    const double anchor = std::min(half, all);
    for (std::size_t p = 0; p < programs.size(); ++p) {
      std::vector<double> ratios;
      for (std::size_t r = 0; r < t.runs[p].size(); ++r) {
        ratios.push_back(std::min(t.dgesv_half[r], t.dgesv_all[r]) / t.runs[p][r]);
      }
      const double run = median(t.runs[p]);
      char range[32];
      std::snprintf(range, sizeof range, "%.2f to %.2f",
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
      std::string name = programs[p];
      if (name.size() > 24) name = "..." + name.substr(name.size() - 21);
      std::printf("| %5d | %6d | %-24s | %8.3f | %8.3f | %8.3f | %8.2f | %18s |\n", t.n, t.nt,
                  name.c_str(), half, all, run, anchor / run, range);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 2000, 5000};
  int repeats = 15;
  std::vector<std::string> programs;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg.rfind("--sizes=", 0) == 0) {
      sizes = list_of(arg.substr(8));
    } else if (arg.rfind("--repeats=", 0) == 0) {
      repeats = std::max(1, std::stoi(arg.substr(10)));
    } else {
      // Absolute: the runs start in directories of their own.
      programs.push_back(std::filesystem::absolute(arg).string());
    }
  }
  if (programs.empty()) {
    std::fprintf(stderr, "usage: %s [--sizes=1000,2000,5000] [--repeats=15] PROGRAM...\n",
                 argv[0]);
    return 2;
  }
  const int all_threads = static_cast<int>(std::thread::hardware_concurrency());
  // The runs' directories in memory where the system offers it, so that writing the reports
  // waits for no disk.
  const std::string root_pattern =
      std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qiro-dense-run-XXXXXX";
  std::vector<char> root_name(root_pattern.begin(), root_pattern.end());
  root_name.push_back('\0');
  if (::mkdtemp(root_name.data()) == nullptr) {
    std::fprintf(stderr, "cannot create a directory for the runs\n");
    return 1;
  }
  const std::string root = root_name.data();
  std::printf("Load average at the start: %s (1, 5, 15 min); %d processors\n",
              load_average().c_str(), all_threads);
  std::vector<SizeTimes> measured;
  try {
    for (const int n : sizes) measured.push_back(measure(n, repeats, programs, root, all_threads));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  print_table(measured, programs, all_threads, repeats);
  std::printf("\nLoad average at the end: %s\n", load_average().c_str());
  std::filesystem::remove_all(root);
  return 0;
}
