// The core of the solver: has PROBDEF pose the problem, solves it (collocation.hpp) and writes
// the result section and the outputs beside the report.
#pragma once

#include <cstdint>

#include "base/table.hpp"
#include "report/record_sink.hpp"
#include "solver/core_tables.hpp"
#include "solver/newton/nonlinear_run.hpp"
#include "solver/stage_clock.hpp"

namespace qiro {

// The outputs of a run beside the report, each asked for by giving its channel; a channel
// that is not given (null) is not asked for. Each channel is completed once its output is
// whole: the listing right after PROBDEF has run, the others only after a solved run.
struct ExtraOutputs {
  OutputSink* solution = nullptr;  // every derivative at every node in full precision (CSV)
  OutputSink* estimate = nullptr;  // the estimate of the error from coarser grids (CSV)
  OutputSink* tables = nullptr;    // every entry that PROBDEF set, codes decoded
};

// Where the core writes: the report file, and the console for the singular-system message;
// when given, where it records how long each stage took; the outputs asked for beside the
// report; and the system the solves form.
struct RunChannels {
  RecordSink& report;
  RecordSink& console;
  StageTimes* stage_times = nullptr;
  ExtraOutputs outputs{};
  SolvePath path = SolvePath::kGlobalMatrix;  // the system every solve of the run forms
  NonlinearSettings nonlinear{};              // how a nonlinear problem is solved
};

// Solves the problem that PROBDEF poses and writes its result tables: create_problem and
// pose_by_PROBDEF, then solve_collocation on the path of CHANNELS, then the result section;
// then, as CHANNELS asks, the estimate of the error (estimate_error) and the outputs beside
// the report. A nonlinear problem (NONLINEAR_DEFINITION, problem/linearisation.hpp) is solved
// instead by Newton's method through every step of its continuation (solve_continued), the
// coarser grids of the estimate from the solution restricted to them; the listing is the
// linearisation at the solution, and a record after the closing line says how many iterations
// the method took and its last correction.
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
// definition breaks its contract (an exception out of PROBDEF, an entry it had to write and did
// not, one that is not finite) and, after the result section is written, when the solution is
// not finite or Newton's method fails (the section then holds the last iterate it accepted);
// and RunTimeError F6773 when a table cannot be created.
void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels);

}  // namespace qiro
