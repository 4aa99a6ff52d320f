// The core of the solver: has PROBDEF pose the problem, solves it (collocation.hpp) and writes
// the result section and the outputs beside the report.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table.hpp"
#include "report/record_sink.hpp"
#include "solver/core_tables.hpp"
#include "solver/mesh_adaptation/mesh_adaptation.hpp"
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
  OutputSink* points = nullptr;    // every derivative at the points below, interpolated (CSV)
  // The points of POINTS: these abscissas when POINT_COUNT is 0, else POINT_COUNT (at least
  // 2) points equally spaced from A to B, A + ((B-A)*p)/(POINT_COUNT-1).
  std::vector<double> point_abscissas;
  std::int32_t point_count = 0;
};


// Where the core writes: the report file, and the console for the singular-system message;
// when given, where it records how long each stage took; the outputs asked for beside the
// report; the system the solves form; and, when given, the channel of messages to the user
// beside the report (standard error): the singular-system message and the warning of a
// nearly singular system, one record each.
struct RunChannels {
  RecordSink& report;
  RecordSink& console;
  StageTimes* stage_times = nullptr;
  ExtraOutputs outputs{};
  SolvePath path = SolvePath::kGlobalMatrix;  // the system every solve of the run forms
  RecordSink* messages = nullptr;
  std::int32_t rule_order = 0;  // on the local-rule path, the order of the rules; 0: MDL's
  MeshControl mesh{};           // the meshes of --tolerance, on the local-rule path
  NonlinearSettings nonlinear{};  // how a nonlinear problem is solved
};

// Solves the problem that PROBDEF poses and writes its result tables: create_problem and
// pose_by_PROBDEF, then solve_collocation on the path of CHANNELS, then the result section;
// then, as CHANNELS asks, the estimate of the error (estimate_error) and the outputs beside
// the report. A nearly singular system (nearly_singular) is solved and reported as any other;
// its warning goes to the messages and every row of its estimate is flagged ill-conditioned.
// A nonlinear problem (NONLINEAR_DEFINITION, problem/linearisation.hpp) is solved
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
// The order of the local rules is CHANNELS.rule_order (0: the rule MDL names). With a
// tolerance (CHANNELS.mesh), the problem is solved on meshes of its own (adapt_mesh), posed
// on each by the problem definition's MeshProblem, and the result section, the CSV and the
// values between the nodes are those of the last mesh, whose node abscissas the tables show;
// the estimate is then that of the last mesh, the rules of order P against P+2, one row per
// derivative without an observed order. A tolerance not met is written to the report and the
// messages after the outputs, and ends the run with RunStopped{2}; a problem definition
// without meshes ends it with RunRejected before any solve. Ends the run
// with RunStopped when the system is singular, RunRejected when the problem
// definition breaks its contract (an exception out of PROBDEF, an entry it had to write and did
// not, one that is not finite) and, after the result section is written, when the solution is
// not finite or Newton's method fails (the section then holds the last iterate it accepted);
// and RunTimeError F6773 when a table cannot be created.
void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels);

}  // namespace qiro
