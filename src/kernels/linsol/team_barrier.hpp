// The meeting point of the threads that share one elimination. Threads that arrive early
// spin for at most 2 ms and then sleep until the last one arrives: on an idle machine they
// go on at once after the short waits between steps, and on a machine busy with other work
// they do not hold processors that a late thread of the team, or another process, needs.
#pragma once

#include <atomic>

namespace qiro {

class TeamBarrier {
 public:
  // Sets the number of threads that meet; called before any of them waits.
  void set_threads(int threads) { threads_ = threads; }

  // Returns once every thread of the team has called wait since the previous meeting; what
  // each thread wrote before it is then visible to all.
  void wait();

 private:
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<unsigned> generation_{0};
  int threads_ = 1;
};

}  // namespace qiro
