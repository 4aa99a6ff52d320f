// The core of the solver: assembles the global collocation system of a problem, solves it,
// rebuilds every derivative of every unknown at every node and writes the result section.
#pragma once

#include <cstdint>

#include "base/table.hpp"
#include "report/record_sink.hpp"

namespace qiro {

// Wall-clock seconds of the stages of one solve.
struct StageTimes {
  double assembly = 0;  // tables, integration matrix, problem definition, rows of C1
  double solve = 0;     // LINSOL
  double recovery = 0;  // every derivative at every node
  double report = 0;    // the result section
};

// Where the core writes: the report file, and the console for the singular-system message;
// and, when given, where it records how long each stage took.
struct RunChannels {
  RecordSink& report;
  RecordSink& console;
  StageTimes* stage_times = nullptr;
};

// Solves the problem that PROBDEF poses and writes its result tables.
//   A, B    in  ends of the interval
//   R       in  number of equations and unknown functions
//   MM      in  largest derivative order, at least 1
//   N       in  number of subintervals; nodes 0..N
//   T       in  number of boundary conditions, MORD(1) + ... + MORD(R)
//   MORD    in  (1:R) highest derivative order of each unknown
//   MAUX    in  (1:R) handed to PROBDEF unchanged
//   MPT     in  print level: highest derivative order printed (none when negative)
//   MDL     in  integration rule, handed to INTMAT
//   NT      in  order of the global system, (N+1)*R + T
// Ends the run with RunStopped when the system is singular, RunRejected when the problem
// definition breaks its contract, and RunTimeError F6773 when a table cannot be created.
void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels);

}  // namespace qiro
