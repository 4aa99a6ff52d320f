#include "kernels/linsol/team_barrier.hpp"

#include <chrono>

#include "kernels/simd.hpp"

namespace qiro {
namespace {

// How long a thread checks the meeting, with a pause between checks, before it sleeps: long
// enough to cover the waits between the steps of an elimination on an idle machine (at NT = 1000
// a whole solve on 15 threads takes 8 ms, and a thread that sleeps and is woken again costs
// more than a step), short enough that on a busy machine the processor soon goes to threads
// that have work.
constexpr std::chrono::microseconds kSpinTime{2000};
// Checks between two readings of the clock.
constexpr int kChecksPerReading = 64;

void pause_briefly() {
#if QIRO_X86
  _mm_pause();
#endif
}

}  // namespace

void TeamBarrier::wait() {
  const unsigned generation = generation_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
    arrived_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    generation_.notify_all();
    return;
  }
  const auto spin_end = std::chrono::steady_clock::now() + kSpinTime;
  for (int check = 1;; ++check) {
    if (generation_.load(std::memory_order_acquire) != generation) return;
    pause_briefly();
    if (check % kChecksPerReading == 0 && std::chrono::steady_clock::now() >= spin_end) break;
  }
  while (generation_.load(std::memory_order_acquire) == generation) {
    generation_.wait(generation, std::memory_order_acquire);
  }
}

}  // namespace qiro
