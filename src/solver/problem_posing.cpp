#include "solver/problem_posing.hpp"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "problem/derived_orders.hpp"
#include "problem/probdef.hpp"
#include "report/report_texts.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"

namespace qiro {

namespace {

// The first unknown whose order, as the problem derived it, differs from MORD: "PLACE the input
// gives y1 order 3, the equations use y1 up to order 2"; the problem's own text where none does.
std::string orders_disagreement(const OrdersDisagree& error, const SystemShape& shape) {
  const std::vector<std::int32_t>& orders = error.orders();
  for (std::int32_t j = 1; j <= shape.R && static_cast<std::size_t>(j) <= orders.size(); ++j) {
    const std::int32_t derived = orders[static_cast<std::size_t>(j - 1)];
    const std::int32_t given = shape.order(j);
    if (derived == given) continue;
    const std::string y = "y" + std::to_string(j);
    return error.place() + "the input gives " + y + " order " + std::to_string(given) + ", " +
           (derived < 0 ? "the equations do not use " + y
                        : "the equations use " + y + " up to order " + std::to_string(derived));
  }
  return error.what();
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

void run_problem_definition(const SystemShape& shape, const std::function<void()>& definition) {
  try {
    definition();
  } catch (const TableIndexError& error) {
    throw RunRejected(error.what());
  } catch (const RunTimeError&) {
    throw;  // the program's own ends of a run, which a problem read from a file raises
  } catch (const RunRejected&) {
    throw;
  } catch (const RunStopped&) {
    throw;
  } catch (const OrdersDisagree& error) {
    throw RunRejected(report_texts::printable(orders_disagreement(error, shape)));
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
