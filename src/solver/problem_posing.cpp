#include "solver/problem_posing.hpp"

#include <exception>
#include <new>

#include "base/run_end.hpp"
#include "problem/probdef.hpp"
#include "report/report_texts.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"

namespace qiro {

namespace {

// Runs FILL, a problem definition (PROBDEF, or a nonlinear definition) that may throw anything:
// whatever it throws ends the run as a broken contract, with a text that can stand in a record
// of the report; running out of memory is the storage error.
template <class Fill>
auto call_definition(Fill fill) {
  try {
    return fill();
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
  call_definition([&] { write(KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE, BVAL); });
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
  return call_definition([&] {
    return NONLINEAR_DEFINITION(problem.A, problem.B, shape.R, shape.MM, shape.N, shape.T, aux);
  });
}

void pose_linearisation(PosedProblem& problem, NonlinearDefinition& definition,
                        const Table<double, 3>& YSOL, OutputSink* listing) {
  pose_by(problem, listing,
          [&](auto&... tables) { definition.linearise(YSOL, tables...); });
}

void write_first_iterate(NonlinearDefinition& definition, Table<double, 3>& YSOL) {
  call_definition([&] { definition.first_iterate(YSOL); });
}

void take_continuation_step(NonlinearDefinition& definition, std::int32_t S) {
  call_definition([&] { definition.take_step(S); });
}

}  // namespace qiro
