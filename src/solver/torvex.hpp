// The core of the solver: assembles the global collocation system of a problem, solves it,
// rebuilds every derivative of every unknown at every node and writes the result section.
#pragma once

#include <cstdint>
#include <optional>

#include "base/table.hpp"
#include "kernels/integration_rules.hpp"
#include "report/record_sink.hpp"
#include "solver/core_tables.hpp"

namespace qiro {

// Wall-clock seconds of the stages of one solve.
struct StageTimes {
  double assembly = 0;  // tables, integration matrix, problem definition, rows of C1
  double solve = 0;     // LINSOL
  double recovery = 0;  // every derivative at every node
  double report = 0;    // the result section, and the outputs beside the report
  double estimate = 0;  // the coarser solves of the error estimate
};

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
  std::int32_t rule_order = 0;  // on the local-rule path, the order of the rules; 0: MDL's
};

// The order of the rules of a solve: RULE_ORDER, the one chosen for the local-rule path, when
// it is not 0; else the order of the rule MDL names.
constexpr std::int32_t rule_order_of_solve(std::int32_t MDL, std::int32_t rule_order) {
  return rule_order != 0 ? rule_order : rule_order_of(MDL);
}

// The numerical steps of TORVEX, writing nothing: creates the tables, builds AINT and XPOW,
// calls PROBDEF, assembles C1 and RHS, solves, and rebuilds every derivative of every unknown
// at every node. Returns YSOL (1:R, 0:MM, 0:N), YSOL(j,k,l) derivative k of unknown j at node
// l for k = 0..MORD(j); none when the system is singular. Every other table is released on
// return. The arguments are those of TORVEX (without MPT); STAGE_TIMES, when given, receives
// the time of the assembly, the solve and the recovery; LISTING, when given, receives the
// listing of every entry that PROBDEF set, right after it has run, and is completed then.
// With PATH the local-rule system, the same discrete solution, to rounding, comes from the
// sparse system of every derivative at every node (solver/sparse) instead, and neither C1 nor
// AINT is formed; its local rules are of the order rule_order_of_solve(MDL, RULE_ORDER) (N at
// least that order less one), RULE_ORDER being 0 on the global-matrix path. Throws RunRejected when the problem definition breaks its contract,
// RunTimeError F6773 when a table cannot be created.
std::optional<Table<double, 3>> solve_collocation(
    const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
    const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
    const Table<std::int32_t, 1>& MAUX, const std::int32_t& MDL, const std::int32_t& NT,
    SolvePath path, std::int32_t rule_order, StageTimes* stage_times,
    OutputSink* listing = nullptr);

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
// The order of the local rules is CHANNELS.rule_order (0: the rule MDL names). Ends the run
// with RunStopped when the system is singular, RunRejected when the problem
// definition breaks its contract (an exception out of PROBDEF, an entry it had to write and did
// not, one that is not finite) and, after the result section is written, when the solution is
// not finite; and RunTimeError F6773 when a table cannot be created.
void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels);

}  // namespace qiro
