#include "kernels/linsol_team.hpp"

#include <thread>

#include "kernels/simd.hpp"

namespace qiro {
namespace {

// Checks of the meeting with a pause between them (about 0.1 ms), then checks that each
// offer the processor to other threads (some milliseconds), before a thread sleeps.
constexpr int kSpins = 4000;
constexpr int kYields = 10000;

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
  for (int spin = 0; spin < kSpins; ++spin) {
    if (generation_.load(std::memory_order_acquire) != generation) return;
    pause_briefly();
  }
  for (int spin = 0; spin < kYields; ++spin) {
    if (generation_.load(std::memory_order_acquire) != generation) return;
    std::this_thread::yield();
  }
  while (generation_.load(std::memory_order_acquire) == generation) {
    generation_.wait(generation, std::memory_order_acquire);
  }
}

}  // namespace qiro
