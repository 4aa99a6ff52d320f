#include "solver/global_matrix/global_matrix_path.hpp"

#include <cstdint>
#include <new>
#include <utility>

#include "base/run_end.hpp"
#include "base/process_limits.hpp"
#include "solver/global_matrix/assembly.hpp"

namespace qiro {

namespace {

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

// Builds AINT, notes its zero entries and builds XPOW.
void integrate(const PosedProblem& problem, CoreTables& tables) {
  const SystemShape& shape = problem.shape;
  const double H = (problem.B - problem.A) / shape.N;
  INTMAT(shape.N, H, problem.MDL, tables.AINT, tables.AINT_pattern);
  build_XPOW(shape, tables);
}

// Assembles C1 and RHS from the problem tables, AINT and XPOW.
void assemble(const PosedProblem& problem, CoreTables& tables) {
  const SystemShape& shape = problem.shape;
  try {
    assemble_collocation_rows(shape, tables);
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                       "no storage for the powers of AINT");
  }
  // The powers serve the collocation rows only; the solve gets their storage.
  tables.APOW = {};
  assign_right_hand_side(shape, tables);
  assemble_condition_rows(shape, tables);
}

// Solves the system in place and estimates its condition number from LINSOL's factors; false
// when LINSOL finds it singular.
bool solve(const SystemShape& shape, CoreTables& tables, double& condition) {
  const std::int32_t NRHS = 1;
  std::int32_t KWJ = 0;
  // The solve's team: the processors free now, which the assembly may have left others.
  use_free_processors(shape.NT);
  const double ANORM = matrix_one_norm(shape.NT, tables.C1);
  linsol_with_condition(shape.NT, NRHS, tables.C1, tables.RHS, kPivotThreshold, KWJ, ANORM,
                        condition);
  return KWJ == 0;
}

}  // namespace

std::optional<Table<double, 3>> solve_by_global_matrix(PosedProblem& problem, StageClock& clock,
                                                       double& condition) {
  const SystemShape& shape = problem.shape;
  CoreTables tables =
      create_solve_tables(shape, std::exchange(problem.tables, {}), SolvePath::kGlobalMatrix);
  provide_global_matrix_pages(tables, shape.NT);
  clock.end_stage(&StageTimes::tables);
  integrate(problem, tables);
  clock.end_stage(&StageTimes::integration);
  assemble(problem, tables);
  clock.end_stage(&StageTimes::assembly);
  const bool solved = solve(shape, tables, condition);
  clock.end_stage(&StageTimes::solve);
  if (!solved) return std::nullopt;
  recover_derivatives(shape, tables);
  clock.end_stage(&StageTimes::recovery);
  return std::move(tables.YSOL);
}

}  // namespace qiro
