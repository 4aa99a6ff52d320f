#include "solver/local_rules/local_rule_system.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "base/run_end.hpp"
#include "kernels/local_weights.hpp"
#include "solver/condition_code.hpp"

namespace qiro {

namespace {

constexpr std::int64_t kLargestIndex = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void too_large() {
  throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                     "no storage for the sparse system");
}

// The rows of the system in compressed form, built one row after another.
class RowAssembly {
 public:
  explicit RowAssembly(std::int64_t entries_at_most) {
    start_.push_back(0);
    column_.reserve(entries_at_most);
    value_.reserve(entries_at_most);
  }

  void add(std::int64_t column, double value) { pending_.push_back({column, value}); }

  // Ends the current row with right-hand side RHS. Its entries are kept in ascending column
  // order; the values added to one column are summed in the order they were added, starting
  // from the first (the global system adds them to 0.0, which gives the same sum), and a
  // column whose value is exactly 0.0 is left out: it adds nothing to any product.
  void end_row(double rhs) {
    sort_pending_by_column();
    for (std::size_t first = 0; first < pending_.size();) {
      double sum = pending_[first].value;
      std::size_t next = first + 1;
      while (next < pending_.size() && pending_[next].column == pending_[first].column) {
        sum = sum + pending_[next].value;
        ++next;
      }
      if (sum != 0.0) {
        column_.push_back(static_cast<std::int32_t>(pending_[first].column));
        value_.push_back(sum);
      }
      first = next;
    }
    pending_.clear();
    if (static_cast<std::int64_t>(column_.size()) > kLargestIndex) too_large();
    start_.push_back(static_cast<std::int64_t>(column_.size()));
    rhs_.push_back(rhs);
  }

  // The rows as compressed columns: every column lists its rows in ascending order.
  SparseSystem compressed_columns(std::int32_t n) {
    SparseSystem system;
    system.n = n;
    system.Ap.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const std::int32_t column : column_) ++system.Ap[column + 1];
    for (std::int32_t c = 0; c < n; ++c) system.Ap[c + 1] += system.Ap[c];
    system.Ai.resize(column_.size());
    system.Ax.resize(column_.size());
    std::vector<std::int32_t> next(system.Ap.begin(), system.Ap.end() - 1);
    for (std::int32_t row = 0; row < n; ++row) {
      for (std::int64_t e = start_[row]; e < start_[row + 1]; ++e) {
        const std::int32_t at = next[column_[e]]++;
        system.Ai[at] = row;
        system.Ax[at] = value_[e];
      }
    }
    system.b = std::move(rhs_);
    return system;
  }

 private:
  struct Entry {
    std::int64_t column;
    double value;
  };

  // Sorts the entries of the row by column, entries of one column in the order they were
  // added: an insertion sort, which takes no storage and one pass over the entries of an
  // equation row, added in column order already.
  void sort_pending_by_column() {
    for (std::size_t i = 1; i < pending_.size(); ++i) {
      const Entry entry = pending_[i];
      std::size_t at = i;
      for (; at > 0 && pending_[at - 1].column > entry.column; --at) {
        pending_[at] = pending_[at - 1];
      }
      pending_[at] = entry;
    }
  }

  std::vector<Entry> pending_;
  std::vector<std::int64_t> start_;
  std::vector<std::int32_t> column_;
  std::vector<double> value_;
  std::vector<double> rhs_;
};

// A term of an equation: derivative k of unknown j.
struct EquationTerm {
  std::int32_t j;
  std::int32_t k;
};

// The terms of every equation i, TERMS(i): each derivative k <= MORD(j) of unknown j with
// KEQ(i,j,k) = 1, in ascending j, then k. Found once, for the rows of the equation at every
// node.
std::vector<std::vector<EquationTerm>> equation_terms(const SystemShape& shape,
                                                      const CoreTables& tables) {
  std::vector<std::vector<EquationTerm>> terms(static_cast<std::size_t>(shape.R) + 1);
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      for (std::int32_t k = 0; k <= shape.order(j); ++k) {
        if (tables.KEQ(i, j, k) == 1) terms[i].push_back({j, k});
      }
    }
  }
  return terms;
}

// Equation i collocated at node l, its terms TERMS.
void add_equation_row(const CoreTables& tables, const DerivativeNumbering& numbering,
                      const std::vector<EquationTerm>& terms, std::int32_t i, std::int32_t l,
                      RowAssembly& rows) {
  for (const EquationTerm& term : terms) {
    rows.add(numbering.unknown(term.j, term.k, l), tables.PEQ(i, term.j, term.k, l));
  }
  rows.end_row(tables.FEQ(i, l));
}

// y_j^(k)(x(l)) - y_j^(k)(x(l-1)) - s * (rule of subinterval l applied to y_j^(k+1)) = 0,
// the rule's weights its numerators times s = H / its denominator.
void add_relation_row(const DerivativeNumbering& numbering, const EqualSpacingRules& rules,
                      std::int32_t N, double s, std::int32_t j, std::int32_t k, std::int32_t l,
                      RowAssembly& rows) {
  const std::int32_t first = rules.first_node(N, l);
  const std::int64_t* numerator = rules.numerators(N, l);
  rows.add(numbering.unknown(j, k, l), 1.0);
  rows.add(numbering.unknown(j, k, l - 1), -1.0);
  for (std::int32_t q = 0; q < rules.order(); ++q) {
    rows.add(numbering.unknown(j, k + 1, first + q), -(static_cast<double>(numerator[q]) * s));
  }
  rows.end_row(0.0);
}

// The same relation on a mesh: the rule's weights W(0:P-1) for the nodes FIRST.., in the units
// of the abscissas (mesh_rule_weights).
void add_mesh_relation_row(const DerivativeNumbering& numbering, std::int32_t P,
                           std::int32_t first, const std::vector<double>& W, std::int32_t j,
                           std::int32_t k, std::int32_t l, RowAssembly& rows) {
  rows.add(numbering.unknown(j, k, l), 1.0);
  rows.add(numbering.unknown(j, k, l - 1), -1.0);
  for (std::int32_t q = 0; q < P; ++q) rows.add(numbering.unknown(j, k + 1, first + q), -W[q]);
  rows.end_row(0.0);
}

// Condition c: the terms of every code BCODE(c,j), in the order they are read.
void add_condition_row(const SystemShape& shape, const CoreTables& tables,
                       const DerivativeNumbering& numbering, std::int32_t c, RowAssembly& rows) {
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    const ConditionCode code = decode_condition_code(shape, tables, c, j);
    for (std::int32_t t = 0; t < code.count; ++t) {
      const ConditionTerm& term = code.terms[t];
      if (term.s >= 0) rows.add(numbering.unknown(j, term.d, term.s), term.w);
    }
  }
  rows.end_row(tables.BVAL(c));
}

// An upper bound of the entry count: every equation's terms at every node, every relation
// with its rule, five terms of every code.
std::int64_t entries_at_most(const SystemShape& shape,
                             const std::vector<std::vector<EquationTerm>>& equations,
                             std::int32_t P) {
  std::int64_t terms = 0;
  for (const std::vector<EquationTerm>& equation : equations) {
    terms += static_cast<std::int64_t>(equation.size());
  }
  const std::int64_t relation = 2 + P;
  return (std::int64_t{shape.N} + 1) * terms + std::int64_t{shape.N} * shape.T * relation +
         std::int64_t{5} * shape.T * shape.R;
}

}  // namespace

DerivativeNumbering::DerivativeNumbering(const SystemShape& shape)
    : per_node_(std::int64_t{shape.R} + shape.T), offset_(shape.R + 1) {
  std::int64_t offset = 0;
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    offset_[j] = offset;
    offset += shape.order(j) + 1;
  }
}

SparseSystem assemble_local_rule_system(const SystemShape& shape, CoreTables& tables,
                                        std::int32_t P, double H, const std::vector<double>& X) {
  const DerivativeNumbering numbering(shape);
  const std::int64_t n = (std::int64_t{shape.N} + 1) * numbering.per_node();
  if (n > kLargestIndex) too_large();
  const EqualSpacingRules rules(P);
  const double s = H / static_cast<double>(rules.denominator());
  std::vector<double> W(static_cast<std::size_t>(P));
  try {
    const std::vector<std::vector<EquationTerm>> terms = equation_terms(shape, tables);
    RowAssembly rows(std::min(entries_at_most(shape, terms, P), kLargestIndex));
    for (std::int32_t l = 0; l <= shape.N; ++l) {
      for (std::int32_t i = 1; i <= shape.R; ++i) {
        add_equation_row(tables, numbering, terms[i], i, l, rows);
      }
      if (l == 0) {
        for (std::int32_t c = 1; c <= shape.T; ++c) {
          add_condition_row(shape, tables, numbering, c, rows);
        }
        continue;
      }
      if (X.empty()) {
        for (std::int32_t j = 1; j <= shape.R; ++j) {
          for (std::int32_t k = 0; k < shape.order(j); ++k) {
            add_relation_row(numbering, rules, shape.N, s, j, k, l, rows);
          }
        }
        continue;
      }
      mesh_rule_weights(P, shape.N, X.data(), l, W.data());
      const std::int32_t first = stencil_first_node(P, shape.N, l);
      for (std::int32_t j = 1; j <= shape.R; ++j) {
        for (std::int32_t k = 0; k < shape.order(j); ++k) {
          add_mesh_relation_row(numbering, P, first, W, j, k, l, rows);
        }
      }
    }
    tables.PEQ = {};
    tables.FEQ = {};
    SparseSystem system = rows.compressed_columns(static_cast<std::int32_t>(n));
    system.per_node = static_cast<std::int32_t>(numbering.per_node());
    return system;
  } catch (const std::bad_alloc&) {
    too_large();
  } catch (const std::length_error&) {
    too_large();
  }
}

void take_derivatives(const SystemShape& shape, const std::vector<double>& x,
                      CoreTables& tables) {
  const DerivativeNumbering numbering(shape);
  for (std::int32_t l = 0; l <= shape.N; ++l) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      for (std::int32_t k = 0; k <= shape.order(j); ++k) {
        tables.YSOL(j, k, l) = x[numbering.unknown(j, k, l)];
      }
    }
  }
}

}  // namespace qiro
