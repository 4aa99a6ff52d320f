/*
 * Walks the marks, not the values, to decide what is listed, so an entry set to zero appears and
 * an untouched preset does not. The equation tables come first, then each condition with its
 * codes, nodes, weights and value, and last the weights that belong to no condition. The values
 * are read from the problem tables themselves, so the listing has to be written before a solve
 * takes those tables over. Entries that have no effect on the system are listed too, since they
 * may show a mistake in the definition.
 */
#include "solver/problem_listing.hpp"

#include <array>
#include <string>

#include "base/run_end.hpp"
#include "report/full_precision.hpp"
#include "solver/condition_code.hpp"

namespace qiro {

namespace {

// Marks of the bounds of TABLE, none set.
template <class T, int Rank>
Table<std::uint8_t, Rank> marks_of(const Table<T, Rank>& table) {
  std::array<Bounds, Rank> bounds;
  for (int d = 0; d < Rank; ++d) bounds[d] = table.bounds(d);
  return Table<std::uint8_t, Rank>(bounds);
}

// The two overloads let entry() print integer and real tables alike.
std::string value_text(std::int32_t value) { return std::to_string(value); }
std::string value_text(double value) { return full_precision(value); }

// "NAME(i,j,...) = value".
template <class T, class... Index>
std::string entry(const char* name, const Table<T, sizeof...(Index)>& table, Index... index) {
  std::string text = name;
  // The separator turns into a comma after the first index: indices 1, 2, 0 give "(1,2,0", and the
  // return adds the closing parenthesis.
  const char* separator = "(";
  ((text.append(separator).append(std::to_string(index)), separator = ","), ...);
  return text + ") = " + value_text(table(index...));
}


void write_equation_flags(RecordSink& out, const SystemShape& shape, const ProblemTables& tables,
                          const ProblemMarks& marks) {
  const Table<std::int32_t, 3>& KEQ = tables.KEQ;
  for (std::int64_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      // The walk goes up to MM, beyond the order of unknown j, to show flags that were set in
      // vain. With MM = 2 and MORD(2) = 1, a marked KEQ(1,2,2) gets " (not read: mord(2) = 1)".
      for (std::int64_t k = 0; k <= shape.MM; ++k) {
        if (!marks.KEQ(i, j, k)) continue;
        std::string text = entry("KEQ", KEQ, i, std::int64_t{j}, k);
        if (k > shape.order(j)) {
          // An order that is too high is named first, whatever the flag's value; only a flag that
          // is read can get the other note, for example when it is 3.
          text += " (not read: mord(" + std::to_string(j) + ") = " +
                  std::to_string(shape.order(j)) + ")";
        } else if (KEQ(i, j, k) != 0 && KEQ(i, j, k) != 1) {
          text += " (no term: only 1 adds one)";
        }
        out.write_record(text);
      }
    }
  }
}

void write_equation_coefficients(RecordSink& out, const SystemShape& shape,
                                 const ProblemTables& tables, const ProblemMarks& marks) {
  for (std::int64_t i = 1; i <= shape.R; ++i) {
    for (std::int64_t j = 1; j <= shape.R; ++j) {
      for (std::int64_t k = 0; k <= shape.MM; ++k) {
        for (std::int64_t l = 0; l <= shape.N; ++l) {
          // A marked coefficient is listed even when its flag KEQ is not 1.
          if (marks.PEQ(i, j, k, l)) out.write_record(entry("PEQ", tables.PEQ, i, j, k, l));
        }
      }
    }
  }
}

void write_right_hand_sides(RecordSink& out, const SystemShape& shape, const ProblemTables& tables,
                            const ProblemMarks& marks) {
  for (std::int64_t i = 1; i <= shape.R; ++i) {
    for (std::int64_t l = 0; l <= shape.N; ++l) {
      if (marks.FEQ(i, l)) out.write_record(entry("FEQ", tables.FEQ, i, l));
    }
  }
}

// The node of the terms of a code, as the listing names it.
std::string node_text(std::int32_t s, std::int32_t N) {
  if (s == 0) return "A";
  if (s == N) return "B";
  return "node " + std::to_string(s);
}

// What BCODE(c,j) means: "-> B: orders 0 1", "-> no term", or the reason it stops the run.
std::string code_meaning(const SystemShape& shape, const ProblemTables& tables, std::int32_t c,
                         std::int32_t j) {
  ConditionCode code;
  // The decoding throws for a code it cannot accept. Catching that here keeps the listing going,
  // so the user sees the reason beside the code at fault and the other entries as well.
  try {
    code = decode_condition_code(shape, tables, c, j);
  } catch (const RunRejected& rejection) {
    return std::string(" -> stops the run: ") + rejection.what();
  }
  if (code.count == 0) return " -> no term";
  std::string orders;
  for (std::int32_t t = 0; t < code.count; ++t) {
    // Each order brings its own leading space, so orders 0 and 1 give " 0 1", ready to follow the
    // word "orders".
    orders.append(" ").append(std::to_string(code.terms[t].d));
  }
  // The count is above zero here, so the first term exists; its node is named for the whole code.
  const std::int32_t s = code.terms[0].s;
  if (s < -1) return " -> no term: bnode below -1 drops orders" + orders;
  return " -> " + node_text(s, shape.N) + ": orders" + orders;
}

void write_condition(RecordSink& out, const SystemShape& shape, const ProblemTables& tables,
                     const ProblemMarks& marks, std::int64_t c) {
  // The walk covers the full width of BCOEF, as weights and nodes can be set for unknowns beyond
  // R. It relies on BNODE being as wide.
  for (std::int64_t j = 1; j <= tables.BCOEF.bounds(1).hi; ++j) {
    // The test of j must stand first: BCODE and its marks end at unknown R, and a larger j would
    // index outside them.
    if (j <= shape.R && marks.BCODE(c, j)) {
      out.write_record(entry("BCODE", tables.BCODE, c, j) +
                       code_meaning(shape, tables, static_cast<std::int32_t>(c),
                                    static_cast<std::int32_t>(j)));
    }
    if (marks.BNODE(c, j)) out.write_record(entry("BNODE", tables.BNODE, c, j));
    for (std::int64_t d = 0; d <= shape.MM; ++d) {
      if (marks.BCOEF(c, j, d)) out.write_record(entry("BCOEF", tables.BCOEF, c, j, d));
    }
  }
  if (marks.BVAL(c)) out.write_record(entry("BVAL", tables.BVAL, c));
}

// The entries of BCOEF for conditions beyond T, which no condition reads.
void write_weights_beyond_conditions(RecordSink& out, const SystemShape& shape,
                                     const ProblemTables& tables, const ProblemMarks& marks) {
  const Table<double, 3>& BCOEF = tables.BCOEF;
  // Starts where write_condition stops, so no weight is listed twice: with T = 3 the first
  // condition here is 4.
  for (std::int64_t c = shape.T + 1; c <= BCOEF.bounds(0).hi; ++c) {
    for (std::int64_t j = 1; j <= BCOEF.bounds(1).hi; ++j) {
      for (std::int64_t d = 0; d <= shape.MM; ++d) {
        if (marks.BCOEF(c, j, d)) out.write_record(entry("BCOEF", BCOEF, c, j, d));
      }
    }
  }
}

}  // namespace

// The bounds are taken from the tables at construction, so the tables must already have the sizes
// of the run; marks made for one shape do not fit another.
ProblemMarks::ProblemMarks(const ProblemTables& tables)
    : KEQ(marks_of(tables.KEQ)),
      PEQ(marks_of(tables.PEQ)),
      FEQ(marks_of(tables.FEQ)),
      BCODE(marks_of(tables.BCODE)),
      BCOEF(marks_of(tables.BCOEF)),
      BNODE(marks_of(tables.BNODE)),
      BVAL(marks_of(tables.BVAL)) {}

void write_problem_listing(RecordSink& out, const SystemShape& shape, const ProblemTables& tables,
                           const ProblemMarks& marks) {
  write_equation_flags(out, shape, tables, marks);
  write_equation_coefficients(out, shape, tables, marks);
  write_right_hand_sides(out, shape, tables, marks);
  for (std::int64_t c = 1; c <= shape.T; ++c) write_condition(out, shape, tables, marks, c);
  write_weights_beyond_conditions(out, shape, tables, marks);
}

}  // namespace qiro
