/*
 * Runs a caller's definition against the problem tables and has the result checked before anything
 * is solved from it. A linearisation is wrapped as a table writer and takes the same route as
 * other writers: preset markers, fill through views, list on request, check. The first iterate and
 * continuation steps touch no problem tables, so they need only the error handling of
 * run_problem_definition.
 */
#include "solver/linearisation_posing.hpp"

#include "solver/problem_definition.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"

namespace qiro {

namespace {

// Hands the problem tables to WRITE through views that check every index and, when MARKS is
// given, mark every entry that it reaches; the entries it must write hold the marker of an
// unwritten entry until it writes them.
void fill_tables(PosedProblem& problem, ProblemMarks* marks, const TableWriter& write) {
  ProblemTables& tables = problem.tables;
  mark_unwritten_equation_entries(tables);
  // Must outlive the BCOEF view, which is given its address below.
  DeferredFill<double, 3> weights = mark_unwritten_condition_weights(problem.shape, tables);
  CheckedTable<std::int32_t, 3> KEQ(tables.KEQ, "KEQ", marks ? &marks->KEQ : nullptr);
  CheckedTable<double, 4> PEQ(tables.PEQ, "PEQ", marks ? &marks->PEQ : nullptr);
  CheckedTable<double, 2> FEQ(tables.FEQ, "FEQ", marks ? &marks->FEQ : nullptr);
  CheckedTable<double, 2> BCODE(tables.BCODE, "BCODE", marks ? &marks->BCODE : nullptr);
  CheckedTable<double, 3> BCOEF(tables.BCOEF, "BCOEF", marks ? &marks->BCOEF : nullptr,
                                &weights);
  CheckedTable<std::int32_t, 2> BNODE(tables.BNODE, "BNODE", marks ? &marks->BNODE : nullptr);
  CheckedTable<double, 1> BVAL(tables.BVAL, "BVAL", marks ? &marks->BVAL : nullptr);
  run_problem_definition(problem.shape, [&] { write(KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE, BVAL); });
}

}  // namespace

void pose_tables(PosedProblem& problem, OutputSink* listing, const TableWriter& write) {
  if (listing != nullptr) {
    ProblemMarks marks(problem.tables);
    fill_tables(problem, &marks, write);
    // Listing before the check means that a run rejected for a bad entry still leaves a complete
    // listing; if the writer throws, nothing is listed.
    write_problem_listing(*listing, problem.shape, problem.tables, marks);
    listing->complete();
  } else {
    fill_tables(problem, nullptr, write);
  }
  // Relies on the markers set before the fill to tell an unwritten entry from a written one.
  check_problem_entries(problem.shape, problem.tables);
}

void pose_linearisation(PosedProblem& problem, NonlinearDefinition& definition,
                        const Table<double, 3>& YSOL, OutputSink* listing) {
  // The pack forwards the seven views in TableWriter's order, KEQ to BVAL.
  pose_tables(problem, listing, [&](auto&... tables) {
    definition.linearise(problem.X, YSOL, tables...);
  });
}

void write_first_iterate(const SystemShape& shape, NonlinearDefinition& definition,
                         const std::vector<double>& X, Table<double, 3>& YSOL) {
  // No markers or entry check here: an entry left unwritten keeps its preset 0.
  run_problem_definition(shape, [&] { definition.first_iterate(X, YSOL); });
}

void take_continuation_step(const SystemShape& shape, NonlinearDefinition& definition,
                            std::int32_t S) {
  run_problem_definition(shape, [&] { definition.take_step(S); });
}

}  // namespace qiro
