#include "solver/torvex.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/limits.hpp"
#include "base/run_end.hpp"
#include "kernels/processors.hpp"
#include "problem/probdef.hpp"
#include "report/record_writer.hpp"
#include "report/report_layout.hpp"
#include "report/report_texts.hpp"
#include "report/result_csv.hpp"
#include "solver/core_tables.hpp"
#include "solver/error_estimate.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"
#include "solver/sparse/local_rule_system.hpp"
#include "solver/sparse/sparse_lu.hpp"

namespace qiro {

namespace {

// The pivot threshold: 1.0E-12 as a single-precision constant, widened.
const double EPS = static_cast<double>(1.0E-12f);

// Entries of C1 between two that provide_global_matrix_pages writes: one per page of the
// smallest size the system maps.
constexpr std::int64_t kEntriesPerPage = 4096 / sizeof(double);

// Has the system provide the pages of C1 on every processor at once, rather than one after
// another as the rows are assembled and the solve reaches them: C1 is created zero, and writing
// 0.0 into one entry of every page brings the page in, zeroed by the system, without writing
// the rest of it again.
void provide_global_matrix_pages(CoreTables& tables, std::int32_t NT) {
  double* entries = tables.C1.data();
  const std::int64_t pages =
      (static_cast<std::int64_t>(tables.C1.size()) + kEntriesPerPage - 1) / kEntriesPerPage;
#pragma omp parallel for schedule(static) if (NT >= 1024)
  for (std::int64_t page = 0; page < pages; ++page) entries[page * kEntriesPerPage] = 0.0;
}

void preset_problem_tables(const SystemShape& shape, CoreTables& tables) {
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    tables.BVAL(c) = 0.0;
    for (std::int32_t q = 1; q <= kMaxUnknowns; ++q) tables.BNODE(c, q) = 0;
    for (std::int32_t j = 1; j <= shape.R; ++j) tables.BCODE(c, j) = -3.0;
  }
}

// Hands the problem tables to PROBDEF through views that check every index and, when MARKS is
// given, mark every entry that PROBDEF reaches; the entries it must write hold the marker of an
// unwritten entry until it writes them. Whatever PROBDEF throws ends the run as a broken
// contract, with a text that can stand in a record of the report; running out of memory is the
// storage error.
void pose_problem(const double& A, const double& B, const SystemShape& shape,
                  const Table<std::int32_t, 1>& MAUX, CoreTables& tables, ProblemMarks* marks) {
  mark_unwritten_entries(tables);
  CheckedTable<std::int32_t, 3> KEQ(tables.KEQ, "KEQ", marks ? &marks->KEQ : nullptr);
  CheckedTable<double, 4> PEQ(tables.PEQ, "PEQ", marks ? &marks->PEQ : nullptr);
  CheckedTable<double, 2> FEQ(tables.FEQ, "FEQ", marks ? &marks->FEQ : nullptr);
  CheckedTable<double, 2> BCODE(tables.BCODE, "BCODE", marks ? &marks->BCODE : nullptr);
  CheckedTable<double, 3> BCOEF(tables.BCOEF, "BCOEF", marks ? &marks->BCOEF : nullptr);
  CheckedTable<std::int32_t, 2> BNODE(tables.BNODE, "BNODE", marks ? &marks->BNODE : nullptr);
  CheckedTable<double, 1> BVAL(tables.BVAL, "BVAL", marks ? &marks->BVAL : nullptr);
  const IntVector aux(MAUX, "MAUX");
  try {
    PROBDEF(A, B, shape.R, shape.MM, shape.N, shape.T, aux, KEQ, PEQ, FEQ, BCODE, BCOEF,
            BNODE, BVAL);
  } catch (const TableIndexError& error) {
    throw RunRejected(error.what());
  } catch (const RunTimeError&) {
    throw;  // the program's own ends of a run, which a problem read from a file raises
  } catch (const RunRejected&) {
    throw;
  } catch (const RunStopped&) {
    throw;
  } catch (const ProblemError& error) {
    throw RunRejected(report_texts::printable(error.what()));
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                       "no storage for the problem definition");
  } catch (const std::exception& error) {
    throw RunRejected("the problem definition failed: " + report_texts::printable(error.what()));
  } catch (...) {
    throw RunRejected("the problem definition failed: an exception that is no std::exception");
  }
}

// Calls PROBDEF; with LISTING given, writes there every entry it set and completes it. Then
// checks the entries that PROBDEF had to write.
void pose_and_list_problem(const double& A, const double& B, const SystemShape& shape,
                           const Table<std::int32_t, 1>& MAUX, CoreTables& tables,
                           OutputSink* listing) {
  if (listing != nullptr) {
    ProblemMarks marks(tables);
    pose_problem(A, B, shape, MAUX, tables, &marks);
    write_problem_listing(*listing, shape, tables, marks);
    listing->complete();
  } else {
    pose_problem(A, B, shape, MAUX, tables, nullptr);
  }
  check_problem_entries(shape, tables);
}

// Solves the system in place; false when LINSOL finds it singular.
bool solve(const SystemShape& shape, CoreTables& tables) {
  const std::int32_t NRHS = 1;
  std::int32_t KWJ = 0;
  // The solve's team: the processors free now, which the assembly may have left others.
  use_free_processors();
  LINSOL(shape.NT, NRHS, tables.C1, tables.RHS, EPS, KWJ);
  return KWJ != 1;
}

// Writes the message of a singular system to the report and the console, and ends the run.
[[noreturn]] void stop_singular(RunChannels& channels) {
  write_list(channels.report, {kSingularMessage});
  write_list(channels.console, {kSingularMessage});
  throw RunStopped{2};
}

void write_results(const double& A, const double& B, const std::int32_t& R,
                   const std::int32_t& MM, const std::int32_t& N,
                   const Table<std::int32_t, 1>& MORD, const std::int32_t& MPT,
                   const Table<double, 3>& YSOL, RunChannels& channels) {
  write_solved_record(channels.report);
  if (MPT >= 0) {
    write_result_banner(channels.report);
    // The team that renders the rows of the tables: the processors free now.
    use_free_processors();
    for (std::int32_t j = 1; j <= R; ++j) {
      const std::int32_t LEVEL = std::min(MORD(j), MPT);
      if (LEVEL >= 0) PRTSOL(channels.report, YSOL, j, N, LEVEL, A, B, MM, R);
    }
  }
  write_closing_line(channels.report);
}

// The text that names the first value of the solution that is not finite, in the order of
// the report: unknown by unknown, derivative by derivative from 0, node by node; empty when
// every value is finite.
std::string first_non_finite_value(const std::int32_t& R, const std::int32_t& N,
                                   const Table<std::int32_t, 1>& MORD,
                                   const Table<double, 3>& YSOL) {
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::int32_t k = 0; k <= MORD(j); ++k) {
      for (std::int32_t l = 0; l <= N; ++l) {
        const double y = YSOL(j, k, l);
        if (std::isfinite(y)) continue;
        return "unknown " + std::to_string(j) + " is not finite: its derivative " +
               std::to_string(k) + (std::isinf(y) ? " is infinite" : " is not a number") +
               " at node " + std::to_string(l);
      }
    }
  }
  return "";
}

// Adds the time since the last call to the stage it is given, when stage times are wanted.
class StageClock {
 public:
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

// The same discrete solution through the sparse system of the local rules, whose unknowns are
// the derivatives themselves: neither C1 nor AINT is formed. Fills YSOL from the problem tables
// as PROBDEF left them; false when the system is singular.
bool solve_through_local_rules(const double& A, const double& B, const SystemShape& shape,
                               std::int32_t P, CoreTables& tables, StageClock& clock) {
  std::vector<double> x;
  {
    const SparseSystem system = assemble_local_rule_system(shape, tables, P, (B - A) / shape.N);
    clock.end_stage(&StageTimes::assembly);
    const bool solved = solve_sparse_system(system, EPS, x);
    clock.end_stage(&StageTimes::solve);
    if (!solved) return false;
  }
  take_derivatives(shape, x, tables);
  clock.end_stage(&StageTimes::recovery);
  return true;
}

}  // namespace

std::optional<Table<double, 3>> solve_collocation(
    const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
    const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
    const Table<std::int32_t, 1>& MAUX, const std::int32_t& MDL, const std::int32_t& NT,
    SolvePath path, std::int32_t rule_order, StageTimes* stage_times, OutputSink* listing) {
  StageClock clock(stage_times);
  // Threads for the parallel loops of the assembly: the processors free at the start.
  use_free_processors();
  const SystemShape shape = make_shape(R, MM, N, T, NT, MORD);
  CoreTables tables = create_tables(shape, path);
  preset_problem_tables(shape, tables);
  if (path == SolvePath::kLocalRules) {
    pose_and_list_problem(A, B, shape, MAUX, tables, listing);
    const std::int32_t P = rule_order_of_solve(MDL, rule_order);
    if (!solve_through_local_rules(A, B, shape, P, tables, clock)) return std::nullopt;
    return std::move(tables.YSOL);
  }
  provide_global_matrix_pages(tables, NT);
  const double H = (B - A) / N;
  INTMAT(N, H, MDL, tables.AINT);
  build_XPOW(shape, tables);
  pose_and_list_problem(A, B, shape, MAUX, tables, listing);
  try {
    assemble_collocation_rows(shape, tables);
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "", "no storage for the powers of AINT");
  }
  // The powers serve the collocation rows only; the solve gets their storage.
  tables.APOW = {};
  assign_right_hand_side(shape, tables);
  assemble_condition_rows(shape, tables);
  clock.end_stage(&StageTimes::assembly);
  const bool solved = solve(shape, tables);
  clock.end_stage(&StageTimes::solve);
  if (!solved) return std::nullopt;
  recover_derivatives(shape, tables);
  clock.end_stage(&StageTimes::recovery);
  return std::move(tables.YSOL);
}

void TORVEX(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
            const std::int32_t& N, const std::int32_t& T, const Table<std::int32_t, 1>& MORD,
            const Table<std::int32_t, 1>& MAUX, const std::int32_t& MPT,
            const std::int32_t& MDL, const std::int32_t& NT, RunChannels& channels) {
  const std::optional<Table<double, 3>> YSOL =
      solve_collocation(A, B, R, MM, N, T, MORD, MAUX, MDL, NT, channels.path,
                        channels.rule_order, channels.stage_times, channels.outputs.tables);
  if (!YSOL) stop_singular(channels);
  StageClock clock(channels.stage_times);
  write_results(A, B, R, MM, N, MORD, MPT, *YSOL, channels);
  clock.end_stage(&StageTimes::report);
  // A solution that is not finite from finite data is reported as it is, and the run stops.
  const std::string non_finite = first_non_finite_value(R, N, MORD, *YSOL);
  if (!non_finite.empty()) throw RunRejected(non_finite);
  // The coarser solves come first: a problem that cannot be posed on them stops the run, and
  // a run that stops writes none of the outputs.
  const ExtraOutputs& outputs = channels.outputs;
  std::vector<EstimateRow> estimate;
  if (outputs.estimate != nullptr) {
    estimate = estimate_error(A, B, R, MM, N, T, MORD, MAUX, MDL, channels.path,
                              channels.rule_order, *YSOL);
    clock.end_stage(&StageTimes::estimate);
  }
  if (outputs.solution != nullptr) {
    write_solution_csv(*outputs.solution, *YSOL, MORD, R, MM, N, A, B);
    outputs.solution->complete();
  }
  if (outputs.estimate != nullptr) {
    write_estimate_csv(*outputs.estimate, estimate);
    outputs.estimate->complete();
  }
  clock.end_stage(&StageTimes::report);
}

}  // namespace qiro
