// RMULT: the product of a square table with the integration matrix on its right, P = X*AINT,
// in place (P is X), beside X, or handed out in blocks as it is formed (kernels.hpp). Every
// entry of P is one sum over the full node range 0..N in ascending order, started from 0.0,
// each product rounded before it is added.
// Speed comes from computing several independent entries side by side, from leaving out terms
// that are exactly zero and from forming once the leading part of a sum that two rows share
// (see multiply): no single sum is split, reordered or fused.
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kernels/kernels.hpp"
#include "kernels/simd.hpp"

namespace qiro {

namespace {

// RMULT forms the product in row groups of kGroupStrips strips of kStripRows rows, one group
// at a time on a thread: the rows of a strip lie side by side in vector registers, and a tile
// holds the sums of a strip for kTileColumns columns. The terms l are taken in passes of
// kTermPass: the old rows of the group for those terms are packed once and stay in the
// second-level cache while every column tile of the product passes over them, and each column
// tile of AINT is read once for the group's strips.
constexpr std::int64_t kStripRows = 8;
constexpr std::int64_t kTileColumns = 6;
constexpr std::int64_t kGroupStrips = 8;
constexpr std::int64_t kGroupRows = kGroupStrips * kStripRows;
constexpr std::int64_t kTermPass = 256;
// Order N+1 from which RMULT spreads its row groups over threads.
constexpr std::int64_t kParallelOrder = 128;

// The indices first..last between which the non-zero entries of a row of X or a column of
// AINT lie; empty (first > last) when there are none.
struct NonZeroSpan {
  std::int64_t first;
  std::int64_t last;
};

// Rows of X that one thread scans at most, walking the columns of X.
constexpr std::int64_t kScanRows = 512;

// What one pass over a table of RMULT finds: the span of every row (of X) or column (of AINT),
// whether every entry is finite, and for the rows of X how many leading entries of each row
// repeat, bit for bit, those of the row above it (repeated[0] = 0; n for a row that repeats the
// row above entirely).
struct TableScan {
  std::vector<NonZeroSpan> spans;
  std::vector<std::int64_t> repeated;
  bool finite = true;
};

// Scans rows i0..i1-1 of the n-by-n table x (column stride ldx) into first, last and repeated
// (indexed from i0), walking its columns; false when an entry is not finite. Each step is a
// selection without branches, so that the rows advance side by side in vector registers.
[[gnu::always_inline]] inline bool scan_row_block(std::int64_t n, const double* x,
                                                  std::int64_t ldx, std::int64_t i0,
                                                  std::int64_t i1, std::int64_t* first,
                                                  std::int64_t* last, std::int64_t* repeated) {
  constexpr std::uint64_t kExponentBits = 0x7FF0000000000000;
  const std::int64_t count = i1 - i0;
  // Row 0 repeats nothing: it has no row above it.
  const std::int64_t r0 = i0 == 0 ? 1 : 0;
  std::int64_t not_finite = 0;
  for (std::int64_t r = 0; r < count; ++r) {
    first[r] = n;
    last[r] = -1;
    repeated[r] = r < r0 ? 0 : n;
  }
  for (std::int64_t l = 0; l < n; ++l) {
    const double* column = x + l * ldx + i0;
    for (std::int64_t r = 0; r < r0; ++r) {
      const double v = column[r];
      not_finite |= (std::bit_cast<std::uint64_t>(v) & kExponentBits) == kExponentBits;
      first[r] = v != 0.0 && first[r] == n ? l : first[r];
      last[r] = v != 0.0 ? l : last[r];
    }
    for (std::int64_t r = r0; r < count; ++r) {
      const double v = column[r];
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
      not_finite |= (bits & kExponentBits) == kExponentBits;
      first[r] = v != 0.0 && first[r] == n ? l : first[r];
      last[r] = v != 0.0 ? l : last[r];
      const bool differs = bits != std::bit_cast<std::uint64_t>(column[r - 1]);
      repeated[r] = repeated[r] == n && differs ? l : repeated[r];
    }
  }
  return not_finite == 0;
}

bool scan_row_block_portable(std::int64_t n, const double* x, std::int64_t ldx, std::int64_t i0,
                             std::int64_t i1, std::int64_t* first, std::int64_t* last,
                             std::int64_t* repeated) {
  return scan_row_block(n, x, ldx, i0, i1, first, last, repeated);
}

#if QIRO_X86
// The same block with the rows in 256-bit registers.
[[gnu::target("avx2")]] bool scan_row_block_avx2(std::int64_t n, const double* x,
                                                 std::int64_t ldx, std::int64_t i0,
                                                 std::int64_t i1, std::int64_t* first,
                                                 std::int64_t* last, std::int64_t* repeated) {
  return scan_row_block(n, x, ldx, i0, i1, first, last, repeated);
}
#endif

// The rows of the n-by-n table x (column stride ldx), in blocks of at most kScanRows rows, one
// block per thread where they suffice.
TableScan scan_rows(std::int64_t n, const double* x, std::int64_t ldx) {
  TableScan scan{std::vector<NonZeroSpan>(static_cast<std::size_t>(n)),
                 std::vector<std::int64_t>(static_cast<std::size_t>(n)), true};
  NonZeroSpan* spans = scan.spans.data();
  std::int64_t* repeated = scan.repeated.data();
  [[maybe_unused]] const bool avx2 = simd::use_avx2();
  const int threads = n >= kParallelOrder ? std::max(1, omp_get_max_threads()) : 1;
  const std::int64_t block = std::min(kScanRows, (n + threads - 1) / threads);
  bool finite = true;
#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(static) reduction(&& : finite)
  for (std::int64_t i0 = 0; i0 < n; i0 += block) {
    const std::int64_t i1 = std::min(n, i0 + block);
    std::int64_t first[kScanRows];
    std::int64_t last[kScanRows];
#if QIRO_X86
    const bool block_finite =
        avx2 ? scan_row_block_avx2(n, x, ldx, i0, i1, first, last, repeated + i0)
             : scan_row_block_portable(n, x, ldx, i0, i1, first, last, repeated + i0);
#else
    const bool block_finite = scan_row_block_portable(n, x, ldx, i0, i1, first, last, repeated + i0);
#endif
    finite = finite && block_finite;
    for (std::int64_t i = i0; i < i1; ++i) spans[i] = {first[i - i0], last[i - i0]};
  }
  scan.finite = finite;
  return scan;
}

// The columns of the n-by-n table a (column stride lda); repeated stays empty.
TableScan scan_columns(std::int64_t n, const double* a, std::int64_t lda) {
  TableScan scan{std::vector<NonZeroSpan>(static_cast<std::size_t>(n), NonZeroSpan{n, -1}), {},
                 true};
  NonZeroSpan* spans = scan.spans.data();
  bool finite = true;
#pragma omp parallel for schedule(static) reduction(&& : finite) if (n >= kParallelOrder)
  for (std::int64_t k = 0; k < n; ++k) {
    for (std::int64_t l = 0; l < n; ++l) {
      const double v = a[l + k * lda];
      finite = finite && std::isfinite(v);
      if (v == 0.0) continue;
      spans[k].first = std::min(spans[k].first, l);
      spans[k].last = l;
    }
  }
  scan.finite = finite;
  return scan;
}

// The union of the spans of COUNT consecutive rows or columns.
NonZeroSpan span_union(const NonZeroSpan* spans, std::int64_t count) {
  NonZeroSpan all{spans[0].first, spans[0].last};
  for (std::int64_t r = 1; r < count; ++r) {
    all = {std::min(all.first, spans[r].first), std::max(all.last, spans[r].last)};
  }
  return all;
}

using simd::Lanes;

// The sums of one tile, rows s0..s0+kStripRows-1 of the group (two lane groups) and columns
// k0..k0+Cols-1: sums[(k0+c)*ld + s0 + r] += packed[l*ld + s0 + r]*A(l, k0+c) for the terms
// l = first..last in ascending order, the sums held in registers meanwhile. packed points at
// the group's packed rows for term 0 of the pass (entry (r, l) at packed[l*ld + r]).
template <std::int64_t Cols>
[[gnu::always_inline]] inline void add_tile(std::int64_t first, std::int64_t last,
                                            const double* packed, std::int64_t ld,
                                            const double* a, std::int64_t lda, std::int64_t k0,
                                            double* sums) {
  constexpr std::int64_t kLaneGroups = kStripRows / 4;
  Lanes sum[Cols][kLaneGroups];
#pragma GCC unroll 8
  for (std::int64_t c = 0; c < Cols; ++c) {
#pragma GCC unroll 8
    for (std::int64_t g = 0; g < kLaneGroups; ++g) {
      std::memcpy(&sum[c][g], sums + (k0 + c) * ld + 4 * g, sizeof(Lanes));
    }
  }
  for (std::int64_t l = first; l <= last; ++l) {
    Lanes x_l[kLaneGroups];
#pragma GCC unroll 8
    for (std::int64_t g = 0; g < kLaneGroups; ++g) {
      std::memcpy(&x_l[g], packed + l * ld + 4 * g, sizeof(Lanes));
    }
#pragma GCC unroll 8
    for (std::int64_t c = 0; c < Cols; ++c) {
      const double a_lk = a[l + (k0 + c) * lda];
      const Lanes b = {a_lk, a_lk, a_lk, a_lk};
#pragma GCC unroll 8
      for (std::int64_t g = 0; g < kLaneGroups; ++g) sum[c][g] = sum[c][g] + x_l[g] * b;
    }
  }
#pragma GCC unroll 8
  for (std::int64_t c = 0; c < Cols; ++c) {
#pragma GCC unroll 8
    for (std::int64_t g = 0; g < kLaneGroups; ++g) {
      std::memcpy(sums + (k0 + c) * ld + 4 * g, &sum[c][g], sizeof(Lanes));
    }
  }
}

// A tile of COLS columns (1..kTileColumns).
[[gnu::always_inline]] inline void add_tile_of(std::int64_t cols, std::int64_t first,
                                               std::int64_t last, const double* packed,
                                               std::int64_t ld, const double* a,
                                               std::int64_t lda, std::int64_t k0, double* sums) {
  static_assert(kTileColumns == 6, "one case per width");
  switch (cols) {
    case 6: return add_tile<6>(first, last, packed, ld, a, lda, k0, sums);
    case 5: return add_tile<5>(first, last, packed, ld, a, lda, k0, sums);
    case 4: return add_tile<4>(first, last, packed, ld, a, lda, k0, sums);
    case 3: return add_tile<3>(first, last, packed, ld, a, lda, k0, sums);
    case 2: return add_tile<2>(first, last, packed, ld, a, lda, k0, sums);
    default: return add_tile<1>(first, last, packed, ld, a, lda, k0, sums);
  }
}

// Where the product goes: into the table at p (column stride ldp), which may be X, or, with p
// null, to the sink a block at a time.
struct Destination {
  double* p;
  std::int64_t ldp;
  const ProductSink* sink;
};

// What RMULT knows of the product P = X*A, n by n, shared by the row groups.
struct Product {
  std::int64_t n;
  const double* x;
  std::int64_t ldx;
  Destination out;
  const double* a;
  std::int64_t lda;
  const NonZeroSpan* rows;          // spans of the rows of X
  const NonZeroSpan* column_tiles;  // span unions of the column tiles of A
};

// Stores rows g0..g0+count-1 of X*A (count <= kGroupRows) into the same rows of P, or hands
// them to the sink. The sums
// (ld = whole strips of rows, per column) start at 0.0 and receive the terms pass by pass,
// in ascending l; the rows are stored once complete, after the last read of the same rows of
// X. Padding rows of the last strip are zero and never stored.
[[gnu::always_inline]] inline void multiply_row_group(const Product& p, std::int64_t g0,
                                                      std::int64_t count, double* packed,
                                                      double* sums) {
  const std::int64_t strips = (count + kStripRows - 1) / kStripRows;
  const std::int64_t ld = strips * kStripRows;
  NonZeroSpan strip_terms[kGroupStrips] = {};
  for (std::int64_t t = 0; t < strips; ++t) {
    const std::int64_t rows = std::min(kStripRows, count - t * kStripRows);
    strip_terms[t] = span_union(p.rows + g0 + t * kStripRows, rows);
  }
  const NonZeroSpan group_terms = span_union(strip_terms, strips);
  std::fill_n(sums, ld * p.n, 0.0);
  for (std::int64_t l0 = std::max<std::int64_t>(0, group_terms.first); l0 <= group_terms.last;
       l0 += kTermPass) {
    const std::int64_t l1 = std::min(group_terms.last + 1, l0 + kTermPass);
    for (std::int64_t l = l0; l < l1; ++l) {
      const double* column = p.x + g0 + l * p.ldx;
      double* packed_l = packed + (l - l0) * ld;
      for (std::int64_t r = 0; r < count; ++r) packed_l[r] = column[r];
      for (std::int64_t r = count; r < ld; ++r) packed_l[r] = 0.0;
    }
    for (std::int64_t k0 = 0; k0 < p.n; k0 += kTileColumns) {
      const NonZeroSpan& tile = p.column_tiles[k0 / kTileColumns];
      const std::int64_t cols = std::min(kTileColumns, p.n - k0);
      for (std::int64_t t = 0; t < strips; ++t) {
        const std::int64_t first = std::max({l0, tile.first, strip_terms[t].first});
        const std::int64_t last = std::min({l1 - 1, tile.last, strip_terms[t].last});
        if (first > last) continue;
        add_tile_of(cols, first - l0, last - l0, packed + t * kStripRows, ld, p.a + l0, p.lda,
                    k0, sums + t * kStripRows);
      }
    }
  }
  if (p.out.sink != nullptr) {
    (*p.out.sink)(g0, count, 0, p.n, sums, ld);
    return;
  }
  for (std::int64_t k = 0; k < p.n; ++k) {
    double* column = p.out.p + g0 + k * p.out.ldp;
    for (std::int64_t r = 0; r < count; ++r) column[r] = sums[k * ld + r];
  }
}

void multiply_row_group_portable(const Product& p, std::int64_t g0, std::int64_t count,
                                 double* packed, double* sums) {
  multiply_row_group(p, g0, count, packed, sums);
}

#if QIRO_X86
// The same group with the lanes in 256-bit registers.
[[gnu::target("avx2")]] void multiply_row_group_avx2(const Product& p, std::int64_t g0,
                                                     std::int64_t count, double* packed,
                                                     double* sums) {
  multiply_row_group(p, g0, count, packed, sums);
}
#endif

// How row i of X enters the product when rows take over the partial sums of the row above:
// its sums start at term `start` from the sums that row i-1 held before that term (from 0.0
// when start = 0) and receive the row's own terms first..last (none when first > last), whose
// factors X(i,first..last) lie side by side in the band from position `band`.
struct CarriedRow {
  std::int64_t start;
  std::int64_t first;
  std::int64_t last;
  std::int64_t band;
};

// RMULT carries partial sums from row to row when that leaves at most one term in
// kCarryingPays of those that the row groups would form.
constexpr std::int64_t kCarryingPays = 8;
// Columns of the product whose sums advance side by side, one lane each.
constexpr std::int64_t kCarriedColumns = 4;

// The carried rows of X: row i starts where it stops repeating row i-1 when row i-1 forms its
// sums that far (its own start is not later), else from 0.0.
std::vector<CarriedRow> plan_carried_rows(std::int64_t n, const TableScan& rows) {
  std::vector<CarriedRow> plan(static_cast<std::size_t>(n));
  std::int64_t start_above = 0;
  std::int64_t band = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t start = rows.repeated[i] >= start_above ? rows.repeated[i] : 0;
    const std::int64_t first = std::max(start, rows.spans[i].first);
    const std::int64_t last = rows.spans[i].last;
    plan[i] = {start, first, last, band};
    if (first <= last) band += last - first + 1;
    start_above = start;
  }
  return plan;
}

// The terms that the carried rows form themselves, and those that the row groups would.
std::int64_t carried_terms(const std::vector<CarriedRow>& plan) {
  std::int64_t terms = 0;
  for (const CarriedRow& row : plan) terms += std::max<std::int64_t>(0, row.last - row.first + 1);
  return terms;
}
std::int64_t row_group_terms(const TableScan& rows) {
  std::int64_t terms = 0;
  for (const NonZeroSpan& span : rows.spans) terms += std::max<std::int64_t>(0, span.last - span.first + 1);
  return terms;
}

// What RMULT knows of the product P = X*A when rows carry their partial sums.
struct CarriedProduct {
  std::int64_t n;
  const double* a;
  std::int64_t lda;
  const CarriedRow* rows;
  const double* band;               // the factors of the rows' own terms
  const NonZeroSpan* column_spans;  // spans of the columns of A
};

// sum += X(i,l)*A(l, k0..) for the terms l = first..last in ascending order, X(i,first+t) at
// x[t] and the lanes of A(l, k0..) at columns[l*kCarriedColumns].
[[gnu::always_inline]] inline void add_carried_terms(std::int64_t first, std::int64_t last,
                                                     const double* x, const double* columns,
                                                     Lanes& sum) {
  for (std::int64_t l = first; l <= last; ++l) {
    Lanes a_lk;
    std::memcpy(&a_lk, columns + l * kCarriedColumns, sizeof(Lanes));
    const double x_il = x[l - first];
    const Lanes b = {x_il, x_il, x_il, x_il};
    sum = sum + b * a_lk;
  }
}

// Stores columns k0..k0+cols-1 of X*A (cols <= kCarriedColumns) into OUT (column stride LDO),
// row by row from row 0: each row's sums start from those carried from the row above and,
// before the term at which the row below starts, are handed down to it. The columns of A are
// packed side by side into columns (lane c of entry l at columns[l*kCarriedColumns + c]);
// padding lanes are zero and never stored.
[[gnu::always_inline]] inline void multiply_carried_columns(const CarriedProduct& p,
                                                            std::int64_t k0, double* columns,
                                                            double* out, std::int64_t ldo) {
  const std::int64_t cols = std::min(kCarriedColumns, p.n - k0);
  const NonZeroSpan terms = span_union(p.column_spans + k0, cols);
  for (std::int64_t l = std::max<std::int64_t>(0, terms.first); l <= terms.last; ++l) {
    for (std::int64_t c = 0; c < kCarriedColumns; ++c) {
      columns[l * kCarriedColumns + c] = c < cols ? p.a[l + (k0 + c) * p.lda] : 0.0;
    }
  }
  Lanes carried = {};
  for (std::int64_t i = 0; i < p.n; ++i) {
    const CarriedRow& row = p.rows[i];
    Lanes sum = row.start > 0 ? carried : Lanes{};
    const std::int64_t first = std::max(row.first, terms.first);
    const std::int64_t last = std::min(row.last, terms.last);
    const double* x = first <= last ? p.band + (row.band + (first - row.first)) : nullptr;
    const std::int64_t handed_at = i + 1 < p.n ? p.rows[i + 1].start : 0;
    if (handed_at > 0) {
      const std::int64_t before = std::min(last, handed_at - 1);
      add_carried_terms(first, before, x, columns, sum);
      carried = sum;
      const std::int64_t after = std::max(first, before + 1);
      add_carried_terms(after, last, x + (after - first), columns, sum);
    } else {
      add_carried_terms(first, last, x, columns, sum);
    }
    for (std::int64_t c = 0; c < cols; ++c) out[i + c * ldo] = sum[c];
  }
}

void multiply_carried_columns_portable(const CarriedProduct& p, std::int64_t k0,
                                       double* columns, double* out, std::int64_t ldo) {
  multiply_carried_columns(p, k0, columns, out, ldo);
}

#if QIRO_X86
// The same columns with the lanes in 256-bit registers.
[[gnu::target("avx2")]] void multiply_carried_columns_avx2(const CarriedProduct& p,
                                                           std::int64_t k0, double* columns,
                                                           double* out, std::int64_t ldo) {
  multiply_carried_columns(p, k0, columns, out, ldo);
}
#endif

// P := X*A, the rows carrying their partial sums (plan), the column groups shared out among
// threads. The factors of the rows' own terms are copied out first, so that P may be X; a
// group for the sink is formed in the thread's scratch and handed over from there.
void multiply_carrying_rows(std::int64_t n, const double* x, std::int64_t ldx,
                            const Destination& out, const double* a, std::int64_t lda,
                            const std::vector<CarriedRow>& plan, const NonZeroSpan* column_spans) {
  std::vector<double> band(static_cast<std::size_t>(carried_terms(plan)));
  for (std::int64_t i = 0; i < n; ++i) {
    const CarriedRow& row = plan[i];
    for (std::int64_t l = row.first; l <= row.last; ++l) {
      band[row.band + (l - row.first)] = x[i + l * ldx];
    }
  }
  const CarriedProduct product{n, a, lda, plan.data(), band.data(), column_spans};
  const int threads = n >= kParallelOrder ? std::max(1, omp_get_max_threads()) : 1;
  const std::int64_t handed = out.sink != nullptr ? n * kCarriedColumns : 0;
  const std::int64_t scratch_per_thread = n * kCarriedColumns + handed;
  // Each thread writes its scratch before it reads it: none of it is cleared beforehand.
  const auto scratch = std::make_unique_for_overwrite<double[]>(
      static_cast<std::size_t>(threads * scratch_per_thread));
  const std::int64_t groups = (n + kCarriedColumns - 1) / kCarriedColumns;
  [[maybe_unused]] const bool avx2 = simd::use_avx2();
  // Groups dealt out in turn: the columns of a lower triangular AINT have fewer terms the
  // further right they lie.
#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(static, 1)
  for (std::int64_t g = 0; g < groups; ++g) {
    double* columns = scratch.get() + omp_get_thread_num() * scratch_per_thread;
    const std::int64_t k0 = g * kCarriedColumns;
    double* group = out.sink != nullptr ? columns + n * kCarriedColumns : out.p + k0 * out.ldp;
    const std::int64_t ld = out.sink != nullptr ? n : out.ldp;
#if QIRO_X86
    if (avx2) {
      multiply_carried_columns_avx2(product, k0, columns, group, ld);
    } else {
      multiply_carried_columns_portable(product, k0, columns, group, ld);
    }
#else
    multiply_carried_columns_portable(product, k0, columns, group, ld);
#endif
    if (out.sink != nullptr) (*out.sink)(0, n, k0, std::min(kCarriedColumns, n - k0), group, n);
  }
}

// P := X*A in row groups, the last (which have the most terms in a product of lower
// triangular matrices) first; each thread has its own scratch. P may be X.
void multiply_in_row_groups(std::int64_t n, const double* x, std::int64_t ldx,
                            const Destination& out, const double* a, std::int64_t lda,
                            const NonZeroSpan* row_spans, const NonZeroSpan* column_spans) {
  std::vector<NonZeroSpan> column_tiles;
  for (std::int64_t k0 = 0; k0 < n; k0 += kTileColumns) {
    column_tiles.push_back(span_union(column_spans + k0, std::min(kTileColumns, n - k0)));
  }
  const Product product{n, x, ldx, out, a, lda, row_spans, column_tiles.data()};
  const std::int64_t groups = (n + kGroupRows - 1) / kGroupRows;
  const int threads = n >= kParallelOrder ? std::max(1, omp_get_max_threads()) : 1;
  const std::int64_t group_rows = std::min(kGroupRows, (n + kStripRows - 1) / kStripRows * kStripRows);
  // A pass packs at most kTermPass terms, and no more than the n there are.
  const std::int64_t packed_per_thread = group_rows * std::min(kTermPass, n);
  const std::int64_t scratch_per_thread = packed_per_thread + group_rows * n;
  // Each thread writes its scratch before it reads it: none of it is cleared beforehand.
  const auto scratch = std::make_unique_for_overwrite<double[]>(
      static_cast<std::size_t>(threads * scratch_per_thread));
  [[maybe_unused]] const bool avx2 = simd::use_avx2();

#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(dynamic)
  for (std::int64_t g = groups - 1; g >= 0; --g) {
    double* packed = scratch.get() + omp_get_thread_num() * scratch_per_thread;
    double* sums = packed + packed_per_thread;
    const std::int64_t g0 = g * kGroupRows;
    const std::int64_t count = std::min(kGroupRows, n - g0);
#if QIRO_X86
    if (avx2) {
      multiply_row_group_avx2(product, g0, count, packed, sums);
      continue;
    }
#endif
    multiply_row_group_portable(product, g0, count, packed, sums);
  }
}

// RMULT, in place and beside X: when every entry of X and AINT is finite, a term with a zero
// factor is exactly zero and the running sum, which starts at +0.0, is never -0.0, so adding
// the term leaves it unchanged: the terms outside the non-zero spans of the rows of X and the
// columns of AINT are left out (otherwise every span is the whole range). Then the product is
// formed in one of two ways, each bit for bit the full sums:
// - Where row i of X repeats row i-1 bit for bit in its leading entries l < d, the sums of both
//   rows receive the same terms in the same order before term d, so they hold the same doubles
//   there: row i takes over the sums of row i-1 at that point and forms only its terms from d
//   on. A row of the integration matrix differs from the row above only near the diagonal (by
//   the local rule of one subinterval), so with X = AINT, for the square of AINT, a few terms
//   per sum remain. The rows carry their sums when that leaves out enough of the terms within
//   the spans; the groups of columns are shared out among threads.
// - Otherwise the row groups are shared out among threads. A sum is carried from one pass of
//   terms to the next in storage, a double like the running sum itself, so the passes change
//   nothing either.
// P := X*A, n by n, column strides ldx and lda, into OUT; a table of OUT may be X.
void multiply(std::int64_t n, const double* x, std::int64_t ldx, const Destination& out,
              const double* a, std::int64_t lda) {
  TableScan rows = scan_rows(n, x, ldx);
  TableScan columns = scan_columns(n, a, lda);
  if (!rows.finite || !columns.finite) {
    std::fill(rows.spans.begin(), rows.spans.end(), NonZeroSpan{0, n - 1});
    std::fill(columns.spans.begin(), columns.spans.end(), NonZeroSpan{0, n - 1});
  }
  const std::vector<CarriedRow> plan = plan_carried_rows(n, rows);
  if (carried_terms(plan) * kCarryingPays <= row_group_terms(rows)) {
    multiply_carrying_rows(n, x, ldx, out, a, lda, plan, columns.spans.data());
  } else {
    multiply_in_row_groups(n, x, ldx, out, a, lda, rows.spans.data(), columns.spans.data());
  }
}

}  // namespace

void RMULT(const std::int32_t& N, Matrix& X, const Matrix& AINT, NodeVector& W) {
  multiply(std::int64_t{N} + 1, X.address(0, 0), X.stride(1),
           Destination{X.address(0, 0), X.stride(1), nullptr}, AINT.address(0, 0), AINT.stride(1));
  for (std::int32_t k = 0; k <= N; ++k) W(k) = X(N, k);
}

void RMULT(const std::int32_t& N, const Matrix& X, const Matrix& AINT, Matrix& P, NodeVector& W) {
  multiply(std::int64_t{N} + 1, X.address(0, 0), X.stride(1),
           Destination{P.address(0, 0), P.stride(1), nullptr}, AINT.address(0, 0), AINT.stride(1));
  for (std::int32_t k = 0; k <= N; ++k) W(k) = P(N, k);
}

void RMULT(const std::int32_t& N, const Matrix& X, const Matrix& AINT, const ProductSink& SINK) {
  multiply(std::int64_t{N} + 1, X.address(0, 0), X.stride(1), Destination{nullptr, 0, &SINK},
           AINT.address(0, 0), AINT.stride(1));
}

}  // namespace qiro
