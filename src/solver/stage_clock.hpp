// The wall-clock time of the stages of a solve, for a caller that asks for it.
#pragma once

#include <chrono>

namespace qiro {

// Wall-clock seconds of the stages of one solve.
struct StageTimes {
  double tables = 0;       // the tables of the global system created, C1's pages brought in
  double integration = 0;  // AINT, the scan of its zero entries and XPOW
  double assembly = 0;     // the problem definition, the rows of the system (with the powers of
                           // AINT); on the local-rule path also its tables
  double solve = 0;        // the factorisation and solve of the system, with the condition
                           // estimate from the factors and the norm it takes
  double recovery = 0;     // every derivative at every node
  double report = 0;       // the result section, and the outputs beside the report
  double estimate = 0;     // the coarser solves of the error estimate

  // The seconds of posing and solving: every stage before the report.
  double solving() const { return tables + integration + assembly + solve + recovery; }
};

// Adds the time since the last call (or since its creation) to the stage it is given, when
// stage times are wanted.
class StageClock {
 public:
  // TIMES: where the stages add up; null when no times are wanted.
  explicit StageClock(StageTimes* times) : times_(times) {}
  void end_stage(double StageTimes::*stage) {
    if (times_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    times_->*stage += std::chrono::duration<double>(now - start_).count();
    start_ = now;
  }

 private:
  StageTimes* times_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace qiro
