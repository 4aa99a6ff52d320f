#include "solver/problem_posing.hpp"

#include "problem/probdef.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"

namespace qiro {

namespace {

// Hands the problem tables to PROBDEF through views that check every index and, when MARKS is
// given, mark every entry that PROBDEF reaches; the entries it must write hold the marker of an
// unwritten entry until it writes them.
void call_PROBDEF(PosedProblem& problem, const Table<std::int32_t, 1>& MAUX,
                  ProblemMarks* marks) {
  const SystemShape& shape = problem.shape;
  ProblemTables& tables = problem.tables;
  mark_unwritten_entries(tables);
  CheckedTable<std::int32_t, 3> KEQ(tables.KEQ, "KEQ", marks ? &marks->KEQ : nullptr);
  CheckedTable<double, 4> PEQ(tables.PEQ, "PEQ", marks ? &marks->PEQ : nullptr);
  CheckedTable<double, 2> FEQ(tables.FEQ, "FEQ", marks ? &marks->FEQ : nullptr);
  CheckedTable<double, 2> BCODE(tables.BCODE, "BCODE", marks ? &marks->BCODE : nullptr);
  CheckedTable<double, 3> BCOEF(tables.BCOEF, "BCOEF", marks ? &marks->BCOEF : nullptr);
  CheckedTable<std::int32_t, 2> BNODE(tables.BNODE, "BNODE", marks ? &marks->BNODE : nullptr);
  CheckedTable<double, 1> BVAL(tables.BVAL, "BVAL", marks ? &marks->BVAL : nullptr);
  const IntVector aux(MAUX, "MAUX");
  run_problem_definition(shape, [&] {
    PROBDEF(problem.A, problem.B, shape.R, shape.MM, shape.N, shape.T, aux, KEQ, PEQ, FEQ,
            BCODE, BCOEF, BNODE, BVAL);
  });
}

}  // namespace

void pose_by_PROBDEF(PosedProblem& problem, const Table<std::int32_t, 1>& MAUX,
                     OutputSink* listing) {
  if (listing != nullptr) {
    ProblemMarks marks(problem.tables);
    call_PROBDEF(problem, MAUX, &marks);
    write_problem_listing(*listing, problem.shape, problem.tables, marks);
    listing->complete();
  } else {
    call_PROBDEF(problem, MAUX, nullptr);
  }
  check_problem_entries(problem.shape, problem.tables);
}

}  // namespace qiro
