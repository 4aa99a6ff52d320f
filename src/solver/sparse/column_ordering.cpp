#include "solver/sparse/column_ordering.hpp"

#include <metis.h>

#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace qiro {

namespace {

static_assert(std::is_same_v<idx_t, std::int32_t>, "METIS is built with 32-bit indices");

// Fewest unknowns per node for which the front of a node is worth dissecting: below it the
// band that a minimum-degree order leaves is narrow enough that dissecting it costs more than
// it saves (measured on chains of cells: at 40 unknowns per node both orders factor alike).
constexpr std::int64_t kDissectedWidth = 64;
// Largest size of the graph of A^T*A, as a multiple of the entries of A, that is dissected.
constexpr std::int64_t kLargestGraphRatio = 16;

// The pattern by rows: the columns of row i are column[start[i]..start[i+1]-1].
struct RowPattern {
  std::vector<std::int32_t> start;
  std::vector<std::int32_t> column;
};

RowPattern rows_of(std::int32_t n, const std::int32_t* Ap, const std::int32_t* Ai) {
  RowPattern rows;
  rows.start.assign(static_cast<std::size_t>(n) + 1, 0);
  for (std::int32_t e = 0; e < Ap[n]; ++e) ++rows.start[Ai[e] + 1];
  for (std::int32_t i = 0; i < n; ++i) rows.start[i + 1] += rows.start[i];
  rows.column.resize(static_cast<std::size_t>(Ap[n]));
  std::vector<std::int32_t> next(rows.start.begin(), rows.start.end() - 1);
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t e = Ap[j]; e < Ap[j + 1]; ++e) rows.column[next[Ai[e]]++] = j;
  }
  return rows;
}

// The graph of A^T*A without its diagonal, as METIS takes it: the neighbours of column j are
// adjacency[offset[j]..offset[j+1]-1], every column that shares a row with j, each once.
struct ColumnGraph {
  std::vector<idx_t> offset;
  std::vector<idx_t> adjacency;
};

// Calls VISIT(c) once for every neighbour c of column J; SEEN(c) == J marks the columns
// visited, and holds J for them on return.
template <class Visit>
void for_each_neighbour(std::int32_t j, const std::int32_t* Ap, const std::int32_t* Ai,
                        const RowPattern& rows, std::vector<std::int32_t>& seen, Visit visit) {
  seen[j] = j;
  for (std::int32_t e = Ap[j]; e < Ap[j + 1]; ++e) {
    const std::int32_t i = Ai[e];
    for (std::int32_t f = rows.start[i]; f < rows.start[i + 1]; ++f) {
      const std::int32_t c = rows.column[f];
      if (seen[c] == j) continue;
      seen[c] = j;
      visit(c);
    }
  }
}

// Counts the neighbours of every column, then lists them, so that the adjacency is allocated
// once at its size.
ColumnGraph column_graph(std::int32_t n, const std::int32_t* Ap, const std::int32_t* Ai) {
  const RowPattern rows = rows_of(n, Ap, Ai);
  ColumnGraph graph;
  graph.offset.assign(static_cast<std::size_t>(n) + 1, 0);
  std::vector<std::int32_t> seen(static_cast<std::size_t>(n), -1);
  std::int64_t entries = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    for_each_neighbour(j, Ap, Ai, rows, seen, [&](std::int32_t) { ++entries; });
    if (entries > std::numeric_limits<idx_t>::max()) {
      throw std::length_error("the graph of A^T*A has too many entries");
    }
    graph.offset[j + 1] = static_cast<idx_t>(entries);
  }
  graph.adjacency.resize(static_cast<std::size_t>(entries));
  seen.assign(static_cast<std::size_t>(n), -1);
  idx_t next = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    for_each_neighbour(j, Ap, Ai, rows, seen, [&](std::int32_t c) { graph.adjacency[next++] = c; });
  }
  return graph;
}

}  // namespace

ColumnOrdering choose_column_ordering(const SparseSystem& system) {
  if (system.per_node < kDissectedWidth) return ColumnOrdering::kMinimumDegree;
  // Row i gives each of its len(i) columns len(i) - 1 neighbours: the sum of len(i)^2 bounds
  // the entries of the graph of A^T*A.
  std::vector<std::int64_t> length(static_cast<std::size_t>(system.n), 0);
  for (const std::int32_t i : system.Ai) ++length[i];
  std::int64_t graph = 0;
  for (const std::int64_t len : length) graph += len * len;
  const auto entries = static_cast<std::int64_t>(system.Ai.size());
  if (graph > kLargestGraphRatio * entries || graph > std::numeric_limits<idx_t>::max()) {
    return ColumnOrdering::kMinimumDegree;
  }
  return ColumnOrdering::kNestedDissection;
}

void order_by_nested_dissection(std::int32_t n, const std::int32_t* Ap, const std::int32_t* Ai,
                                std::int32_t* perm) {
  ColumnGraph graph = column_graph(n, Ap, Ai);
  idx_t options[METIS_NOPTIONS];
  METIS_SetDefaultOptions(options);
  idx_t vertices = n;
  std::vector<idx_t> position(static_cast<std::size_t>(n));
  // METIS returns the columns in their new order in its first permutation, the position of
  // each column in the second. On a valid graph it fails only when its storage runs out.
  const int status = METIS_NodeND(&vertices, graph.offset.data(), graph.adjacency.data(),
                                  nullptr, options, perm, position.data());
  if (status != METIS_OK) throw std::bad_alloc();
}

}  // namespace qiro
