// The fill-reducing column orders of the sparse solve, and which of them a system gets.
//
// The factorisation pivots on rows as it goes, so the column order alone decides the fill: for
// any choice of pivot rows, the factors fit in the Cholesky factor of A^T*A taken in that
// order. Both orders reduce the fill of that factor, on the graph of A^T*A, in which two
// columns are neighbours when some row holds both:
//
//   minimum degree (COLAMD)   takes the columns of fewest neighbours first. Best where the
//                             system is a chain of small node blocks (few unknowns per node):
//                             the order runs along the nodes and the factors stay within a
//                             band a few blocks wide, which no other order narrows.
//   nested dissection (METIS) splits the graph in two by a small set of columns, puts that set
//                             last and orders the halves the same way, recursively. Best where
//                             many unknowns at each node are coupled sparsely among themselves
//                             (a chain of cells, each a neighbour of the next): the system is
//                             then a two-dimensional grid, unknowns by nodes, on which a
//                             minimum-degree order fills the band of a whole node front while
//                             nested dissection cuts the front itself into pieces.
#pragma once

#include <cstdint>

#include "solver/sparse/local_rule_system.hpp"

namespace qiro {

enum class ColumnOrdering { kMinimumDegree, kNestedDissection };

// The order for SYSTEM: nested dissection when it has at least 64 unknowns per node and its
// graph of A^T*A has at most 16 times as many entries as A (that graph is what nested
// dissection partitions; its size bounds the time and storage of the partitioning, and a
// larger one means rows that couple many unknowns, whose node blocks are dense and leave
// nothing to dissect). Minimum degree otherwise.
ColumnOrdering choose_column_ordering(const SparseSystem& system);

// Orders the columns of the square pattern Ap, Ai by nested dissection of its graph of A^T*A.
//   n     in   order of the pattern, at least 1
//   Ap    in   (0:n) start of each column in Ai
//   Ai    in   row of each entry, no row twice in one column
//   perm  out  (0:n-1) perm[k] = the column taken k-th
// Throws std::bad_alloc when the graph or its partitioning does not fit in storage, and
// std::length_error when the graph has more than 2147483647 entries.
void order_by_nested_dissection(std::int32_t n, const std::int32_t* Ap, const std::int32_t* Ai,
                                std::int32_t* perm);

}  // namespace qiro
