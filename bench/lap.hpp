// A stopwatch of laps for the benchmarks that time the stages of one run.
#pragma once

#include <chrono>

// Seconds since the last call of next, or since its creation.
class Lap {
 public:
  double next() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    start_ = now;
    return seconds;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
