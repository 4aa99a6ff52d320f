// The kernels' one convention for vector instructions.
//
// A kernel with a vector path keeps a portable path beside it that performs the same
// operations in the same order, and chooses at each call:
//
//     #if QIRO_X86
//       if (simd::use_avx2()) return kernel_avx2(...);
//     #endif
//       return kernel_portable(...);
//
// The AVX2 paths are functions marked [[gnu::target("avx2")]], written with the intrinsics of
// <immintrin.h> or with the lane type below; nothing else includes <immintrin.h>. A kernel that
// gains from registers of eight lanes has an AVX-512 path too ([[gnu::target("avx512f")]],
// chosen by use_avx512() before the AVX2 path), with the same operations in the same order.
// The portable paths run where the processor lacks AVX2, and on every processor while
// PortablePathsOnly is in force (the AVX2 paths of such a kernel while Avx2PathsOnly is), so
// that tests run every path of every kernel on any machine.
#pragma once

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#define QIRO_X86 1
#include <immintrin.h>
// The processor's features as the GNU C library found them (glibc 2.33 and later); its header
// is C that GCC takes as C++ too, clang not.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define QIRO_CPU_FEATURES_OF_THE_C_LIBRARY 1
#else
#define QIRO_CPU_FEATURES_OF_THE_C_LIBRARY 0
#endif
#else
#define QIRO_X86 0
#endif

namespace qiro::simd {

// Four doubles side by side: one register of a 256-bit vector unit; the portable path applies
// the same lane operations in narrower registers.
using Lanes = double __attribute__((vector_size(32)));

// Whether the processor executes AVX2 instructions (and the system keeps their registers).
// The C library's dynamic loader has asked the processor once at the start of the process, and
// its answer is read here: asking again (CPUID, as __builtin_cpu_supports does in a constructor
// of GCC's runtime at every start) costs microseconds per question in a virtual machine.
inline bool processor_has_avx2() {
#if QIRO_X86 && QIRO_CPU_FEATURES_OF_THE_C_LIBRARY
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
#elif QIRO_X86
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

// Whether the processor executes the AVX-512 foundation instructions (and the system keeps
// their registers), as processor_has_avx2 asks.
inline bool processor_has_avx512() {
#if QIRO_X86 && QIRO_CPU_FEATURES_OF_THE_C_LIBRARY
  static const bool has = CPU_FEATURE_ACTIVE(AVX512F);
  return has;
#elif QIRO_X86
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
#else
  return false;
#endif
}

inline std::atomic<bool> portable_paths_only{false};

// Whether the kernels take their AVX2 paths: the processor has AVX2 and PortablePathsOnly is
// not in force.
inline bool use_avx2() {
  return !portable_paths_only.load(std::memory_order_relaxed) && processor_has_avx2();
}

inline std::atomic<bool> avx2_paths_only{false};

// Whether a kernel with an AVX-512 path beside its AVX2 path takes it: the processor has
// AVX-512 and AVX2 (which the AVX-512 paths may call on), and neither PortablePathsOnly nor
// Avx2PathsOnly is in force.
inline bool use_avx512() {
  return !avx2_paths_only.load(std::memory_order_relaxed) && use_avx2() && processor_has_avx512();
}

// While an object of this class lives, every kernel takes its portable path. Create it only
// while no kernel runs (tests create it around the calls they make).
class PortablePathsOnly {
 public:
  PortablePathsOnly() : previous_(portable_paths_only.exchange(true)) {}
  ~PortablePathsOnly() { portable_paths_only.store(previous_); }
  PortablePathsOnly(const PortablePathsOnly&) = delete;
  PortablePathsOnly& operator=(const PortablePathsOnly&) = delete;

 private:
  bool previous_;
};

// While an object of this class lives, a kernel with an AVX-512 path takes its AVX2 path
// instead (as on a processor without AVX-512), so that tests run it on any machine. Create it
// only while no kernel runs.
class Avx2PathsOnly {
 public:
  Avx2PathsOnly() : previous_(avx2_paths_only.exchange(true)) {}
  ~Avx2PathsOnly() { avx2_paths_only.store(previous_); }
  Avx2PathsOnly(const Avx2PathsOnly&) = delete;
  Avx2PathsOnly& operator=(const Avx2PathsOnly&) = delete;

 private:
  bool previous_;
};

}  // namespace qiro::simd
