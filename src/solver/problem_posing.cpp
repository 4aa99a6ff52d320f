#include "solver/problem_posing.hpp"

#include "problem/probdef.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"

namespace qiro {

namespace {

// Hands the problem tables to WRITE (PROBDEF's arguments from KEQ on) through views that check
// every index and, when MARKS is given, mark every entry that it reaches; the entries it must
// write hold the marker of an unwritten entry until it writes them.
template <class Write>
void fill_tables(PosedProblem& problem, ProblemMarks* marks, Write write) {
  ProblemTables& tables = problem.tables;
  mark_unwritten_entries(tables);
  CheckedTable<std::int32_t, 3> KEQ(tables.KEQ, "KEQ", marks ? &marks->KEQ : nullptr);
  CheckedTable<double, 4> PEQ(tables.PEQ, "PEQ", marks ? &marks->PEQ : nullptr);
  CheckedTable<double, 2> FEQ(tables.FEQ, "FEQ", marks ? &marks->FEQ : nullptr);
  CheckedTable<double, 2> BCODE(tables.BCODE, "BCODE", marks ? &marks->BCODE : nullptr);
  CheckedTable<double, 3> BCOEF(tables.BCOEF, "BCOEF", marks ? &marks->BCOEF : nullptr);
  CheckedTable<std::int32_t, 2> BNODE(tables.BNODE, "BNODE", marks ? &marks->BNODE : nullptr);
  CheckedTable<double, 1> BVAL(tables.BVAL, "BVAL", marks ? &marks->BVAL : nullptr);
  run_problem_definition(problem.shape, [&] { write(KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE, BVAL); });
}

// Fills the tables by WRITE, writes the listing when asked for, and checks the entries.
template <class Write>
void pose_by(PosedProblem& problem, OutputSink* listing, Write write) {
  if (listing != nullptr) {
    ProblemMarks marks(problem.tables);
    fill_tables(problem, &marks, write);
    write_problem_listing(*listing, problem.shape, problem.tables, marks);
    listing->complete();
  } else {
    fill_tables(problem, nullptr, write);
  }
  check_problem_entries(problem.shape, problem.tables);
}

}  // namespace

void pose_by_PROBDEF(PosedProblem& problem, const Table<std::int32_t, 1>& MAUX,
                     OutputSink* listing) {
  const SystemShape& shape = problem.shape;
  const IntVector aux(MAUX, "MAUX");
  pose_by(problem, listing, [&](auto&... tables) {
    PROBDEF(problem.A, problem.B, shape.R, shape.MM, shape.N, shape.T, aux, tables...);
  });
}

std::unique_ptr<NonlinearDefinition> nonlinear_definition(const PosedProblem& problem,
                                                          const Table<std::int32_t, 1>& MAUX) {
  const SystemShape& shape = problem.shape;
  const IntVector aux(MAUX, "MAUX");
  std::unique_ptr<NonlinearDefinition> definition;
  run_problem_definition(shape, [&] {
    definition =
        NONLINEAR_DEFINITION(problem.A, problem.B, shape.R, shape.MM, shape.N, shape.T, aux);
  });
  return definition;
}

void pose_linearisation(PosedProblem& problem, NonlinearDefinition& definition,
                        const Table<double, 3>& YSOL, OutputSink* listing) {
  pose_by(problem, listing,
          [&](auto&... tables) { definition.linearise(problem.X, YSOL, tables...); });
}

void write_first_iterate(const SystemShape& shape, NonlinearDefinition& definition,
                         const std::vector<double>& X, Table<double, 3>& YSOL) {
  run_problem_definition(shape, [&] { definition.first_iterate(X, YSOL); });
}

void take_continuation_step(const SystemShape& shape, NonlinearDefinition& definition,
                            std::int32_t S) {
  run_problem_definition(shape, [&] { definition.take_step(S); });
}

}  // namespace qiro
