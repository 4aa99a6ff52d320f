// The meeting point of the threads that share one elimination. Threads that arrive early
// spin for a short while, then keep checking while offering their processors to other
// threads, and only then sleep until the last one arrives: on a machine busy with other work
// they do not hold processors that a late thread of the team is waiting for, and on an idle
// machine they wake at once.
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
