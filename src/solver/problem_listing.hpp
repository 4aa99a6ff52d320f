// The listing of a problem definition (--tables): every entry that PROBDEF set, one record
// each, in readable form, with every condition code decoded into its node and orders, so that
// a user can check a problem's conditions without reading the numbers of the report.
#pragma once

#include <cstdint>

#include "base/table.hpp"
#include "report/record_sink.hpp"
#include "solver/core_tables.hpp"

namespace qiro {

// Marks of the entries that PROBDEF reached through its writable tables, one table of marks
// (1: set) of the same bounds for each problem table.
struct ProblemMarks {
  // Marks of TABLES' bounds, none set.
  explicit ProblemMarks(const ProblemTables& tables);

  Table<std::uint8_t, 3> KEQ;
  Table<std::uint8_t, 4> PEQ;
  Table<std::uint8_t, 2> FEQ;
  Table<std::uint8_t, 2> BCODE;
  Table<std::uint8_t, 3> BCOEF;
  Table<std::uint8_t, 2> BNODE;
  Table<std::uint8_t, 1> BVAL;
};

// Writes a record "NAME(i,j,...) = value" for every marked entry, values in full precision:
// KEQ, PEQ and FEQ in the order of their indices (the last fastest); then condition by
// condition BCODE(c,j), BNODE(c,j) and BCOEF(c,j,d) unknown by unknown, and BVAL(c); then the
// entries of BCOEF beyond the T conditions. A code is followed by what it means,
//   BCODE(2,1) = 1.08888888 -> B: orders 0
// its node (A, B or "node s") and the orders of its terms, "no term", or the reason for which
// it stops the run. A flag KEQ(i,j,k) that is not read or adds no term says so.
//   out     out  the channel of the records
//   shape   in   sizes of the system
//   tables  in   the problem tables as PROBDEF left them
//   marks   in   the entries it set
void write_problem_listing(RecordSink& out, const SystemShape& shape, const ProblemTables& tables,
                           const ProblemMarks& marks);

}  // namespace qiro
