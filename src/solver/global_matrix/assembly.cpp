#include "solver/global_matrix/assembly.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/condition_code.hpp"

namespace qiro {

namespace {

// Node count from which the loops over nodes are shared out among threads, and the columns
// that a thread takes at a time.
constexpr std::int32_t kParallelNodes = 256;
constexpr std::int32_t kColumnChunk = 64;
// Rows of XPOW whose sums advance together.
constexpr std::int32_t kRowBlock = 128;

// AINT^1, the identity times AINT. With finite weights each of its sums is +0.0 plus the one
// term 1*AINT(i,k) plus terms that are exactly zero, that is 0.0 + AINT(i,k): AINT itself
// unless a weight is -0.0 (which the sum makes +0.0). When it is AINT itself no copy is kept;
// weights that are not finite (or without a pattern) take the product as written.
AintPower first_power(std::int32_t N, CoreTables& tables) {
  const AintPattern& pattern = tables.AINT_pattern;
  if (!pattern.columns.empty() && pattern.finite && !pattern.negative_zero) {
    return AintPower::aint_itself();
  }
  Matrix X({Bounds{0, N}, Bounds{0, N}});
  for (std::int32_t l = 0; l <= N; ++l) X(l, l) = 1.0;
  RMULT(N, X, tables.AINT, tables.WRK);
  return AintPower::own_table(std::move(X));
}

// AINT^power, forming the powers up to it as needed: every power is the one before it times
// AINT, on the right, starting from the identity.
const AintPower& power_of_AINT(const SystemShape& shape, CoreTables& tables,
                               std::int32_t power) {
  const std::int32_t N = shape.N;
  std::vector<AintPower>& APOW = tables.APOW;
  if (APOW.empty()) APOW.push_back(AintPower::identity());
  while (static_cast<std::int32_t>(APOW.size()) <= power) {
    if (APOW.size() == 1) {
      APOW.push_back(first_power(N, tables));
      continue;
    }
    Matrix next({Bounds{0, N}, Bounds{0, N}});
    RMULT(N, APOW.back().table(tables.AINT), tables.AINT, next, tables.WRK);
    APOW.push_back(AintPower::own_table(std::move(next)));
  }
  return APOW[power];
}

// Whether the COUNT values from X are all finite.
bool all_finite(const double* x, std::size_t count) {
  return std::all_of(x, x + count, [](double v) { return std::isfinite(v); });
}

// One collocation term: the coefficients a(l) = PEQ(i,j,k,l) of derivative k of unknown j in
// equation i, whether all of them are finite, and where the term goes in C1.
struct CollocationTerm {
  std::int32_t i, j, k;
  std::vector<double> a;
  bool finite;
  std::int64_t row0;   // EQROW(i)
  std::int64_t NDCOL;  // NDCOL(j)
};

CollocationTerm collocation_term(const SystemShape& shape, const CoreTables& tables,
                                 std::int32_t i, std::int32_t j, std::int32_t k) {
  CollocationTerm term{i, j, k, std::vector<double>(static_cast<std::size_t>(shape.N) + 1), true,
                       shape.EQROW(i), shape.NDCOL(j)};
  for (std::int32_t l = 0; l <= shape.N; ++l) term.a[l] = tables.PEQ(i, j, k, l);
  term.finite = all_finite(term.a.data(), term.a.size());
  return term;
}

// C1(row0+l, column) += a(l)*power(l) for the rows l = first..end-1 of one column of a power.
void add_power_column(double* column, const double* a, const double* power, std::int32_t first,
                      std::int32_t end) {
  for (std::int32_t l = first; l < end; ++l) column[l] = column[l] + a[l] * power[l];
}

// The terms of the initial values: a(l)*XPOW(l,q-k) into column IVCOL(j)+q, q = k..m-1.
void add_initial_value_terms(const SystemShape& shape, CoreTables& tables,
                             const CollocationTerm& term) {
  const std::int64_t IVCOL = shape.IVCOL[term.j];
  for (std::int32_t q = term.k; q <= shape.order(term.j) - 1; ++q) {
    double* column = tables.C1.address(term.row0, IVCOL + q);
    const double* polynomial = tables.XPOW.address(0, q - term.k);
    for (std::int32_t l = 0; l <= shape.N; ++l) column[l] = column[l] + term.a[l] * polynomial[l];
  }
}

// Adds a times row l of AINT^(m-k) and of XPOW to collocation rows EQROW(i)+l, for every node,
// with a = PEQ(i,j,k,l). Each entry of C1 receives one addition here, so the columns are
// independent and shared out among threads.
//
// Terms that are exact zeros are left out: every entry of C1 starts at +0.0 and receives only
// additions, so it is never -0.0, and adding a*0.0 with a finite (which is +0.0 or -0.0)
// leaves it unchanged, whatever it holds. So when every coefficient a is finite, column p of
// the identity, AINT^0, adds a(p) at row p alone, and a column of a power adds nothing above
// its first non-zero entry (for AINT itself, none outside the span of the column in
// AINT_pattern). Coefficients that are not finite take every term as written.
void add_collocation_term(const SystemShape& shape, CoreTables& tables,
                          const CollocationTerm& term, const AintPower& APOW) {
  const std::int32_t N = shape.N;
  const double* a = term.a.data();
  const bool finite = term.finite;
  const bool spans = APOW.is_aint_itself() && !tables.AINT_pattern.columns.empty();
  // A term of the identity with finite coefficients is one addition per column: too little to
  // share out.
  const bool diagonal = APOW.is_identity() && finite;
#pragma omp parallel for schedule(dynamic, kColumnChunk) if (N >= kParallelNodes && !diagonal)
  for (std::int32_t p = 0; p <= N; ++p) {
    double* column = tables.C1.address(term.row0, term.NDCOL + p);
    if (APOW.is_identity()) {
      if (finite) {
        column[p] = column[p] + a[p] * 1.0;
        continue;
      }
      for (std::int32_t l = 0; l <= N; ++l) column[l] = column[l] + a[l] * (l == p ? 1.0 : 0.0);
      continue;
    }
    const double* power = APOW.table(tables.AINT).address(0, p);
    std::int32_t first = 0;
    std::int32_t end = N + 1;
    if (finite && spans) {
      first = tables.AINT_pattern.columns[p].first;
      end = tables.AINT_pattern.columns[p].last + 1;
    } else if (finite) {
      while (first <= N && power[first] == 0.0) ++first;
    }
    add_power_column(column, a, power, first, end);
  }
  add_initial_value_terms(shape, tables, term);
}

// Adds the terms TERMS of the highest power of AINT that the rows take, AINT^top = BELOW*AINT
// (BELOW = AINT^(top-1)), each as add_collocation_term adds it, without a table of the power:
// RMULT hands the power out in blocks as its threads form them, and each block is added to the
// columns of every term at once. Each such term is the last present term of its pair (i,j) (a
// later one would take a higher power), so every entry of C1 still receives its terms in the
// order of the loops; the blocks touch disjoint entries.
void add_terms_of_highest_power(const SystemShape& shape, CoreTables& tables,
                                const std::vector<CollocationTerm>& terms, const Matrix& below) {
  const ProductSink add_block = [&](Index row0, Index rows, Index col0, Index cols,
                                    const double* block, Index ld) {
    for (const CollocationTerm& term : terms) {
      const double* a = term.a.data() + row0;
      for (Index c = 0; c < cols; ++c) {
        double* column = tables.C1.address(term.row0 + row0, term.NDCOL + col0 + c);
        const double* power = block + c * ld;
        std::int32_t first = 0;
        if (term.finite) {
          while (first < rows && power[first] == 0.0) ++first;
        }
        add_power_column(column, a, power, first, static_cast<std::int32_t>(rows));
      }
    }
  };
  RMULT(shape.N, below, tables.AINT, add_block);
  for (const CollocationTerm& term : terms) add_initial_value_terms(shape, tables, term);
}

// Adds w times derivative d of unknown j at node s to row c of C1.
void add_condition_term(const SystemShape& shape, CoreTables& tables, std::int32_t c,
                        std::int32_t j, std::int32_t d, std::int32_t s, double w) {
  const std::int32_t N = shape.N;
  const std::int32_t m = shape.order(j);
  const std::int64_t IVCOL = shape.IVCOL[j];
  if (s == 0) {
    tables.C1(c, IVCOL + d) = tables.C1(c, IVCOL + d) + w;
    return;
  }
  if (s < 0) return;
  for (std::int32_t p = 0; p <= N; ++p) tables.VEC(p) = tables.AINT(s, p);
  for (std::int32_t t = 0; t < m - d - 1; ++t) {
    TVMULT(N, tables.VEC, tables.AINT, tables.AINT_pattern, tables.WRK);
  }
  const std::int64_t NDCOL = shape.NDCOL(j);
  for (std::int32_t p = 0; p <= N; ++p) {
    tables.C1(c, NDCOL + p) = tables.C1(c, NDCOL + p) + tables.VEC(p) * w;
  }
  for (std::int32_t q = d; q <= m - 1; ++q) {
    tables.C1(c, IVCOL + q) = tables.C1(c, IVCOL + q) + tables.XPOW(s, q - d) * w;
  }
}

// Adds the term of every order that the code BCODE(c,j) names, in the order of its digits.
void add_condition_code(const SystemShape& shape, CoreTables& tables, std::int32_t c,
                        std::int32_t j) {
  const ConditionCode code = decode_condition_code(shape, tables, c, j);
  for (std::int32_t t = 0; t < code.count; ++t) {
    const ConditionTerm& term = code.terms[t];
    add_condition_term(shape, tables, c, j, term.d, term.s, term.w);
  }
}

}  // namespace

void build_XPOW(const SystemShape& shape, CoreTables& tables) {
  const std::int32_t N = shape.N;
  for (std::int32_t l = 0; l <= N; ++l) tables.XPOW(l, 0) = 1.0;
  // Column k is AINT applied to column k-1 on rows 1..N: every XPOW(l,k) is its own sum over
  // p in ascending order, so blocks of rows advance side by side, one p at a time. Every sum
  // starts at +0.0 and so is never -0.0; where column k-1 is finite, the terms of AINT's zero
  // entries (outside the spans of its columns) are zeros and are left out.
  const AintPattern& pattern = tables.AINT_pattern;
  const std::int32_t blocks = (N + kRowBlock - 1) / kRowBlock;
  for (std::int32_t k = 1; k <= shape.MM - 1; ++k) {
    const double* previous = tables.XPOW.address(0, k - 1);
    double* column = tables.XPOW.address(0, k);
    const bool spans =
        !pattern.columns.empty() && all_finite(previous, static_cast<std::size_t>(N) + 1);
#pragma omp parallel for schedule(dynamic) if (N >= kParallelNodes)
    for (std::int32_t b = blocks - 1; b >= 0; --b) {
      const std::int32_t first = 1 + b * kRowBlock;
      const std::int32_t end = std::min(N + 1, first + kRowBlock);
      for (std::int32_t p = 0; p <= N; ++p) {
        const std::int32_t from = spans ? std::max(first, pattern.columns[p].first) : first;
        const std::int32_t to = spans ? std::min(end, pattern.columns[p].last + 1) : end;
        const double* weights = tables.AINT.address(0, p);
        for (std::int32_t l = from; l < to; ++l) column[l] = column[l] + previous[p] * weights[l];
      }
    }
  }
}

void assemble_collocation_rows(const SystemShape& shape, CoreTables& tables) {
  // The highest power that a present term takes; from the square on, its terms wait for the
  // end and take it as it is formed.
  std::int32_t top = 0;
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      for (std::int32_t k = shape.order(j); k >= 0; --k) {
        if (tables.KEQ(i, j, k) == 1) top = std::max(top, shape.order(j) - k);
      }
    }
  }
  std::vector<CollocationTerm> highest;
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      const std::int32_t m = shape.order(j);
      for (std::int32_t k = m; k >= 0; --k) {
        if (tables.KEQ(i, j, k) != 1) continue;
        if (top >= 2 && m - k == top) {
          highest.push_back(collocation_term(shape, tables, i, j, k));
          continue;
        }
        add_collocation_term(shape, tables, collocation_term(shape, tables, i, j, k),
                             power_of_AINT(shape, tables, m - k));
      }
    }
  }
  if (highest.empty()) return;
  const AintPower& below = power_of_AINT(shape, tables, top - 1);
  add_terms_of_highest_power(shape, tables, highest, below.table(tables.AINT));
}

void assemble_condition_rows(const SystemShape& shape, CoreTables& tables) {
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    for (std::int32_t j = 1; j <= shape.R; ++j) add_condition_code(shape, tables, c, j);
  }
}

void assign_right_hand_side(const SystemShape& shape, CoreTables& tables) {
  for (std::int32_t c = 1; c <= shape.T; ++c) tables.RHS(c, 1) = tables.BVAL(c);
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t l = 0; l <= shape.N; ++l) {
      tables.RHS(shape.EQROW(i) + l, 1) = tables.FEQ(i, l);
    }
  }
}

void recover_derivatives(const SystemShape& shape, CoreTables& tables) {
  const std::int32_t N = shape.N;
  const std::int32_t R = shape.R;
  // The unknowns by descending order (the first among equal orders first): column c of the
  // vectors is unknown unknowns[c-1], and the unknowns still integrating at a step are the first.
  std::vector<std::int32_t> unknowns(static_cast<std::size_t>(R));
  for (std::int32_t j = 1; j <= R; ++j) unknowns[j - 1] = j;
  std::stable_sort(unknowns.begin(), unknowns.end(),
                   [&](std::int32_t a, std::int32_t b) { return shape.order(a) > shape.order(b); });
  Matrix V({Bounds{0, N}, Bounds{1, R}});
  Matrix W({Bounds{0, N}, Bounds{1, R}});
  for (std::int32_t c = 1; c <= R; ++c) {
    const std::int32_t j = unknowns[c - 1];
    const std::int32_t m = shape.order(j);
    for (std::int32_t l = 0; l <= N; ++l) {
      V(l, c) = tables.RHS(shape.NDCOL(j) + l, 1);
      tables.YSOL(j, m, l) = V(l, c);
    }
  }
  // Step s integrates once more every unknown of order s or more: derivative k = m - s of
  // unknown j is AINT times derivative k+1 plus y_j^(k)(A), node by node.
  for (std::int32_t s = 1; s <= shape.MM; ++s) {
    std::int32_t count = 0;
    while (count < R && shape.order(unknowns[count]) >= s) ++count;
    if (count == 0) break;
    VMULT_columns(N, tables.AINT, tables.AINT_pattern, count, V, W);
    for (std::int32_t c = 1; c <= count; ++c) {
      const std::int32_t j = unknowns[c - 1];
      const std::int32_t k = shape.order(j) - s;
      for (std::int32_t p = 0; p <= N; ++p) {
        V(p, c) = tables.RHS(shape.IVCOL[j] + k, 1) + V(p, c);
        tables.YSOL(j, k, p) = V(p, c);
      }
    }
  }
}

}  // namespace qiro
