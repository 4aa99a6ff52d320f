// The dense linear solver: Gaussian elimination with partial pivoting by row exchange, pivot
// rows scaled by the reciprocal of the pivot, then back substitution, carried out block by
// block on all threads.
//
// Every entry of C1 and RHS receives the products c := c - C1(i,k)*C1(k,j) in ascending k,
// each rounded and then subtracted, exactly as the column-by-column loops apply them; the
// blocks only change when an entry receives them, never which ones or in what order. The
// right-hand sides travel with the matrix as further columns. Rows are exchanged across the
// whole panel being factored (within the leaf of the pivot at once, in the other panel columns
// in blocks before they are used again), so each multiplier stays with the row whose data it
// belongs to; columns left of the panel are finished with and never exchanged again.
//
// One team of threads carries the whole elimination: the narrow leaves of a panel on one
// thread, the rest of the panel with each thread owning a share of its rows, and the trailing
// update in tasks handed out as threads become free. While the next panel is factored ahead,
// the team works as two, the panel's and the update's, each a team of its own (see eliminate).
//
// The team's rule: every step that a team carries out together (the routines below that say
// "on every thread of the team") is called by every thread of that team and ends with the
// team met at its barrier, so that whatever the step wrote is visible to every thread when the
// next step begins. Within a step, work that the team's leader does alone is followed by a
// meeting before any other thread reads it, and so is every shared loop.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/table.hpp"
#include "kernels/kernels.hpp"
#include "kernels/linsol/block_update.hpp"
#include "kernels/linsol/blocked.hpp"
#include "kernels/linsol/columns.hpp"
#include "kernels/linsol/condition.hpp"
#include "kernels/linsol/team_barrier.hpp"
#include "kernels/linsol/upper_solves.hpp"
#include "kernels/simd.hpp"

namespace qiro {
namespace {

constexpr Index MR = block_update::kStripRows;
constexpr Index NR = block_update::kTileColumns;

// Columns handed to a thread at a time for exchanges and pivot rows, and the rows of the
// tasks of the block update (multiples of the kernel's tile; the tasks' columns are chosen
// with the block sizes).
constexpr Index kColumnChunk = 4 * NR;
constexpr Index kTaskRows = 16 * MR;
// Row exchanges of a block of multiplier columns that one thread applies alone.
constexpr Index kExchangesOnOneThread = 64 * 64;

Index round_up(Index n, Index unit) { return (n + unit - 1) / unit * unit; }

// The system in its column-major storage, counted from 0: matrix entry (i,j) at a[i + j*nt].
// Columns nt .. nt+nrhs-1 are the right-hand sides, which share the leading dimension nt.
struct System {
  double* a;
  double* rhs;
  Index nt;
  Index nrhs;
  double* column(Index t) const { return t < nt ? a + t * nt : rhs + (t - nt) * nt; }
};

// Work buffers from the size of a huge page on take the storage of a large table
// (zeroed_storage): mapped from the system with huge pages requested, so that the threads that
// first write a buffer meet a few page faults rather than one per 4 KiB page, and releasing it
// unmaps as few.
constexpr std::size_t kMappedBufferBytes = std::size_t{2} << 20;

struct FreeBuffer {
  std::size_t bytes = 0;
  void operator()(double* p) const {
    if (bytes >= kMappedBufferBytes) {
      release_storage(p, bytes);
    } else {
      std::free(p);
    }
  }
};
using Buffer = std::unique_ptr<double[], FreeBuffer>;

// Storage of COUNT doubles, the first on a cache line (a page, when mapped).
Buffer cache_aligned_buffer(Index count) {
  const std::size_t bytes = (static_cast<std::size_t>(count) * sizeof(double) + 63) / 64 * 64;
  if (bytes >= kMappedBufferBytes) {
    return Buffer(static_cast<double*>(zeroed_storage(bytes)), FreeBuffer{bytes});
  }
  Buffer buffer(static_cast<double*>(std::aligned_alloc(64, bytes == 0 ? 64 : bytes)),
                FreeBuffer{bytes});
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

// The threads that carry out a step together: thread numbers first..first+size-1 of the
// parallel region, meeting at their own barrier. The whole region is one team; while the next
// panel is factored ahead, it works as two.
struct Team {
  int first;
  int size;
  TeamBarrier* barrier;
  int rank() const { return omp_get_thread_num() - first; }
  bool leader() const { return omp_get_thread_num() == first; }
  void meet() const { barrier->wait(); }
};

// Hands out the indices 0..count-1 to the threads of a team as they become free. The team's
// leader resets it before a meeting that precedes the loop.
class SharedLoop {
 public:
  void reset() { next_.store(0, std::memory_order_relaxed); }
  template <class Body>
  void run(Index count, Body body) {
    for (Index i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      body(i);
    }
  }

 private:
  alignas(64) std::atomic<Index> next_{0};
};

// Pivot rows and reciprocals of every step; the packed multipliers (with room for each
// thread to start its strips at its own first row), the packed pivot rows of the columns
// being completed, the packed block of pivot columns, the result of the latest leaf, and the
// shared loops of the steps.
struct Workspace {
  // Entries of the packed buffers for a system of order NT with NRHS right-hand sides.
  struct Entries {
    Index multipliers;
    Index pivot_rows;
    Index pivot_block;
  };
  static Entries entries(Index nt, Index nrhs, Index panel_width, Index threads) {
    return {block_update::packed_size(nt + threads * MR, panel_width),
            panel_width * (round_up(nt, NR) + round_up(nrhs, NR)),
            block_update::packed_size(panel_width, panel_width)};
  }

  Workspace(const System& s, Index panel_width, Index threads)
      : Workspace(s, panel_width, entries(s.nt, s.nrhs, panel_width, threads)) {}
  Workspace(const System& s, Index panel_width, const Entries& sizes)
      : panel_width(panel_width),
        pivot_row(static_cast<std::size_t>(s.nt)),
        reciprocal(static_cast<std::size_t>(s.nt)),
        multipliers(cache_aligned_buffer(sizes.multipliers)),
        pivot_rows(cache_aligned_buffer(sizes.pivot_rows)),
        pivot_block(cache_aligned_buffer(sizes.pivot_block)) {}
  Index panel_width;
  std::vector<Index> pivot_row;
  std::vector<double> reciprocal;
  Buffer multipliers;
  Buffer pivot_rows;
  Buffer pivot_block;
  Index failed_column = -1;
  SharedLoop first_loop;
  SharedLoop second_loop;
};

// N columns side by side from FIRST (column T of the system), and the place of their pivot
// rows in packed tiles.
struct ColumnBlock {
  double* first;
  Index t;
  Index n;
  double* packed;
};

// The columns [t0, t1) (matrix, then right-hand sides) cut into blocks of at most WIDTH (a
// multiple of NR), none spanning matrix and right-hand sides. The pivot rows r0..r0+w-1 of
// the blocks go to ws.pivot_rows, tile after tile, w rows in each.
std::vector<ColumnBlock> column_blocks(const System& s, Index t0, Index t1, Index width, Index w,
                                       const Workspace& ws) {
  std::vector<ColumnBlock> blocks;
  double* packed = ws.pivot_rows.get();
  const auto cut = [&](Index t, Index n) {
    for (Index j = 0; j < n; j += width) {
      blocks.push_back({s.column(t + j), t + j, std::min(width, n - j), packed + j * w});
    }
    packed += round_up(n, NR) * w;
  };
  if (t0 < s.nt) cut(t0, std::min(t1, s.nt) - t0);
  if (t1 > s.nt) {
    const Index first = std::max(t0, s.nt);
    cut(first, t1 - first);
  }
  return blocks;
}

// Rows 0..M-1 divided among the threads of the team in whole strips.
struct RowShare {
  Index begin;
  Index count;
};
RowShare share_of_rows(Index m, const Team& team) {
  const Index strips = (m + MR - 1) / MR;
  const Index threads = team.size;
  const Index me = team.rank();
  const Index begin = std::min(m, strips * me / threads * MR);
  const Index end = std::min(m, strips * (me + 1) / threads * MR);
  return {begin, end - begin};
}

// The rows [begin, end) of a panel that one thread updates, and the place where it packs
// their multipliers.
struct PanelRows {
  Index begin;
  Index end;
  double* packed;
};

PanelRows panel_rows_of_this_thread(const System& s, Index k0, const Workspace& ws,
                                    const Team& team) {
  const RowShare share = share_of_rows(s.nt - k0, team);
  const Index me = team.rank();
  return {k0 + share.begin, k0 + share.begin + share.count,
          ws.multipliers.get() + (share.begin + me * MR) * ws.panel_width};
}

// Exchanges rows k and ROW in the columns c0..c1-1, records the step, and scales row k of the
// columns k+1..c1-1 by the reciprocal of the pivot P.
void take_pivot(const System& s, Index c0, Index c1, Index k, Index row, double p, Workspace& ws) {
  if (row != k) {
    for (Index j = c0; j < c1; ++j) std::swap(s.a[k + j * s.nt], s.a[row + j * s.nt]);
  }
  ws.pivot_row[static_cast<std::size_t>(k)] = row;
  const double r = 1.0 / p;
  ws.reciprocal[static_cast<std::size_t>(k)] = r;
  for (Index j = k + 1; j < c1; ++j) s.a[k + j * s.nt] = s.a[k + j * s.nt] * r;
}

// Eliminates pivot columns c0..c1-1 one at a time over all rows: pivot search, exchange of
// the two rows, reciprocal, and the products for the columns up to c1, each column searched as
// it is updated. Rows are exchanged within these columns only; the other columns of the panel
// receive the exchanges later. Returns the column whose pivot fails the threshold, or -1.
Index eliminate_leaf(const System& s, Index c0, Index c1, double eps, Workspace& ws) {
  columns::Largest largest = columns::find_largest(s.nt - c0, s.a + c0 + c0 * s.nt);
  for (Index k = c0; k < c1; ++k) {
    if (std::fabs(largest.value) - eps <= 0.0) return k;
    const Index row = largest.position < 0 ? k : k + largest.position;
    take_pivot(s, c0, c1, k, row, largest.value, ws);
    const double* multipliers = s.a + k + 1 + k * s.nt;
    for (Index j = k + 1; j < c1; ++j) {
      double* column = s.a + j * s.nt;
      const columns::Largest found = columns::subtract_multiple(
          s.nt - k - 1, column + k + 1, multipliers, column[k], j == k + 1);
      if (j == k + 1) largest = found;
    }
  }
  return -1;
}

// Applies the exchanges of pivot columns r0..r0+w-1, in order, to the columns of BLOCK.
void exchange_rows(const System& s, Index r0, Index w, const ColumnBlock& block,
                   const Workspace& ws) {
  for (Index j = 0; j < block.n; ++j) {
    double* column = block.first + j * s.nt;
    for (Index k = r0; k < r0 + w; ++k) {
      const Index row = ws.pivot_row[static_cast<std::size_t>(k)];
      if (row != k) std::swap(column[k], column[row]);
    }
  }
}

// Finishes rows r0..r0+w-1 of the columns of BLOCK as pivot rows, in strips of MR rows, and
// keeps them packed in BLOCK.packed: each entry receives the products of the pivot rows above
// it in the block (those above its strip from the packed tiles, those within its strip in
// the tile), then is scaled by its row's reciprocal. The w by w block of multipliers at
// (r0, r0) is taken packed from ws.pivot_block (strip of rows top.. at top*w, column p of
// it at p*MR), also within a strip, so that the block in C1 may hold the transposed pivot
// rows already.
void solve_pivot_rows(const System& s, Index r0, Index w, const ColumnBlock& block,
                      const Workspace& ws) {
  for (Index top = 0; top < w; top += MR) {
    const Index rows = std::min(MR, w - top);
    double* strip = block.first + r0 + top;
    double* packed_strip = block.packed + top * NR;
    block_update::subtract_products(rows, block.n, top, ws.pivot_block.get() + top * w, MR * w,
                             block.packed, NR * w, strip, s.nt);
    block_update::pack_tiles(rows, block.n, strip, s.nt, packed_strip, NR * w);
    block_update::solve_tile_rows(rows, block.n, ws.pivot_block.get() + top * w + top * MR, MR,
                           ws.reciprocal.data() + r0 + top, packed_strip, NR * w);
    block_update::unpack_tiles(rows, block.n, packed_strip, NR * w, strip, s.nt);
  }
}

// Copies the pivot rows r0..r0+w-1 of the matrix columns of BLOCK, from their packed tiles,
// to the rows of the same numbers in columns r0..r0+w-1 (U(i,j) to C1(j,i)), so that back
// substitution walks each pivot row down a column.
void transpose_pivot_rows(const System& s, Index r0, Index w, const ColumnBlock& block) {
  if (block.t >= s.nt) return;
  for (Index t = 0; t < block.n; t += NR) {
    const Index columns = std::min(NR, block.n - t);
    const double* tile = block.packed + t * w;
    for (Index p = 0; p < w; ++p) {
      double* row_part = s.a + block.t + t + (r0 + p) * s.nt;
      for (Index j = 0; j < columns; ++j) row_part[j] = tile[p * NR + j];
    }
  }
}

// The same for the pivot rows within the block of pivot columns: U(i,j) to C1(j,i) for
// r0 <= i < j < r0+w.
void transpose_pivot_block(const System& s, Index r0, Index w) {
  for (Index j = r0 + 1; j < r0 + w; ++j) {
    for (Index i = r0; i < j; ++i) s.a[j + i * s.nt] = s.a[i + j * s.nt];
  }
}

// Packs the multipliers of pivot columns r0..r0+w-1 into WS, on every thread of the team: the
// w by w block at (r0, r0) and the rows below it, before the pivot rows are transposed over
// them.
void pack_multipliers(const System& s, Index r0, Index w, Workspace& ws, const Team& team) {
  if (w == 0) return;
  const Index row0 = r0 + w;
  if (team.leader()) {
    block_update::pack_strips(w, w, s.a + r0 + r0 * s.nt, s.nt, ws.pivot_block.get());
  }
  const RowShare mine = share_of_rows(s.nt - row0, team);
  block_update::pack_strips(mine.count, w, s.a + row0 + mine.begin + r0 * s.nt, s.nt,
                            ws.multipliers.get() + mine.begin * w);
  team.meet();
}

// Completes pivot columns r0..r0+w-1, whose multipliers WS holds packed, for the columns
// [t0, t1) (matrix, then right-hand sides), on every thread of the team: their exchanges,
// their pivot rows, and the products of their multipliers subtracted from every row below
// r0+w; the pivot rows are then also kept transposed below the diagonal, where the
// multipliers are no longer needed (the block at (r0, r0) is transposed again by every call,
// to the same values). The products are handed out as tasks of kTaskRows by TASK_COLUMNS
// entries, each with its whole chains.
void complete_columns(const System& s, Index r0, Index w, Index t0, Index t1, Workspace& ws,
                      Index task_columns, const Team& team) {
  if (w == 0 || t0 >= t1) return;
  const Index row0 = r0 + w;
  const Index rows_below = s.nt - row0;
  const std::vector<ColumnBlock> chunks = column_blocks(s, t0, t1, kColumnChunk, w, ws);
  const std::vector<ColumnBlock> blocks = column_blocks(s, t0, t1, task_columns, w, ws);
  const Index chunk_count = static_cast<Index>(chunks.size());
  const Index row_blocks = (rows_below + kTaskRows - 1) / kTaskRows;
  const Index tasks = row_blocks * static_cast<Index>(blocks.size());
  if (team.leader()) {
    ws.first_loop.reset();
    ws.second_loop.reset();
  }
  team.meet();
  ws.first_loop.run(chunk_count, [&](Index c) {
    const ColumnBlock& chunk = chunks[static_cast<std::size_t>(c)];
    exchange_rows(s, r0, w, chunk, ws);
    solve_pivot_rows(s, r0, w, chunk, ws);
  });
  team.meet();
  if (team.leader()) transpose_pivot_block(s, r0, w);
  ws.second_loop.run(tasks, [&](Index task) {
    const ColumnBlock& block = blocks[static_cast<std::size_t>(task / row_blocks)];
    const Index row = task % row_blocks * kTaskRows;
    block_update::subtract_products(std::min(kTaskRows, rows_below - row), block.n, w,
                             ws.multipliers.get() + row * w, MR * w, block.packed, NR * w,
                             block.first + row0 + row, s.nt);
    if (row == 0) transpose_pivot_rows(s, r0, w, block);
  });
  team.meet();
}

// Gives columns middle..c1-1 the exchanges and products of pivot columns c0..middle-1, on
// every thread of the team: the pivot rows c0..middle-1 (shared out by columns when they are
// many), then each thread's own rows below them.
void complete_panel_columns(const System& s, Index c0, Index middle, Index c1,
                            const PanelRows& mine, Workspace& ws, const LinsolBlocking& blocking,
                            const Team& team) {
  const Index w = middle - c0;
  const Index begin = std::max(mine.begin, middle);
  const Index rows = std::max<Index>(0, mine.end - begin);
  const std::vector<ColumnBlock> chunks = column_blocks(s, middle, c1, kColumnChunk, w, ws);
  const Index chunk_count = static_cast<Index>(chunks.size());
  const auto solve_chunk = [&](Index c) {
    const ColumnBlock& chunk = chunks[static_cast<std::size_t>(c)];
    exchange_rows(s, c0, w, chunk, ws);
    solve_pivot_rows(s, c0, w, chunk, ws);
  };
  const bool shared = w * w * (c1 - middle) > blocking.parallel_work;
  if (team.leader()) {
    block_update::pack_strips(w, w, s.a + c0 + c0 * s.nt, s.nt, ws.pivot_block.get());
    ws.first_loop.reset();
    if (!shared) {
      for (Index c = 0; c < chunk_count; ++c) solve_chunk(c);
    }
  }
  team.meet();
  block_update::pack_strips(rows, w, s.a + begin + c0 * s.nt, s.nt, mine.packed);
  if (shared) {
    ws.first_loop.run(chunk_count, solve_chunk);
    team.meet();
  }
  block_update::subtract_products(rows, c1 - middle, w, mine.packed, MR * w,
                                  ws.pivot_rows.get(), NR * w, s.a + begin + middle * s.nt, s.nt);
  team.meet();
}

// Gives columns c0..middle-1 the exchanges of pivot columns middle..end-1, so that their
// multipliers stay with the rows of their data, on every thread of the team: few on one
// thread, many shared out by columns.
void exchange_left_columns(const System& s, Index c0, Index middle, Index end, Workspace& ws,
                           const Team& team) {
  const std::vector<ColumnBlock> chunks = column_blocks(s, c0, middle, kColumnChunk, 0, ws);
  const Index chunk_count = static_cast<Index>(chunks.size());
  const auto exchange_chunk = [&](Index c) {
    exchange_rows(s, middle, end - middle, chunks[static_cast<std::size_t>(c)], ws);
  };
  if ((middle - c0) * (end - middle) <= kExchangesOnOneThread) {
    if (team.leader()) {
      for (Index c = 0; c < chunk_count; ++c) exchange_chunk(c);
    }
  } else {
    if (team.leader()) ws.first_loop.reset();
    team.meet();
    ws.first_loop.run(chunk_count, exchange_chunk);
  }
  team.meet();
}

// Factors columns c0..c1-1 of a panel, whose entries have received every exchange and product
// of the pivot columns before c0, on every thread of the team: left half, its exchanges and
// products for the right half, right half, and the right half's exchanges for the left half;
// the narrowest blocks on one thread. Returns (on every thread) the column whose pivot fails
// the threshold, or -1; columns c0..c1-1 have then received the exchanges of every pivot
// column before it, or before c1.
Index factor_columns(const System& s, Index c0, Index c1, double eps, const PanelRows& mine,
                     Workspace& ws, const LinsolBlocking& blocking, const Team& team) {
  if (c1 - c0 <= blocking.leaf_width) {
    if (team.leader()) ws.failed_column = eliminate_leaf(s, c0, c1, eps, ws);
    team.meet();
    return ws.failed_column;
  }
  const Index middle = c0 + (c1 - c0) / 2;
  const Index failed_left = factor_columns(s, c0, middle, eps, mine, ws, blocking, team);
  if (failed_left >= 0) return failed_left;
  complete_panel_columns(s, c0, middle, c1, mine, ws, blocking, team);
  const Index failed = factor_columns(s, middle, c1, eps, mine, ws, blocking, team);
  exchange_left_columns(s, c0, middle, failed >= 0 ? failed : c1, ws, team);
  return failed;
}

// Factors panel columns k0..k1-1 on every thread of the team (see factor_columns).
Index factor_panel(const System& s, Index k0, Index k1, double eps, Workspace& ws,
                   const LinsolBlocking& blocking, const Team& team) {
  return factor_columns(s, k0, k1, eps, panel_rows_of_this_thread(s, k0, ws, team), ws, blocking,
                        team);
}

// The barriers of the parallel region: the whole team's, and those of the two teams it divides
// into while a panel is factored ahead.
struct Barriers {
  TeamBarrier whole;
  TeamBarrier panel;
  TeamBarrier update;
};

// Of a team of SIZE threads (at least 2), the threads that factor the panel of W columns
// ahead while the rest update the REST columns right of it: in proportion to the columns of
// each, at least one on either side.
int panel_threads(int size, Index w, Index rest) {
  const Index share = (size * w + w + rest - 1) / (w + rest);
  return static_cast<int>(std::clamp<Index>(share, 1, size - 1));
}

// Eliminates every pivot column, panel by panel, on every thread of the team. Returns the
// column whose pivot fails the threshold (the right-hand sides completed up to it), or -1.
//
// With look-ahead, once panel [k0, k1) is factored, the columns of the next panel [k1, k2)
// receive its exchanges and products first; then the team divides: the first threads factor
// the next panel (its own workspace) while the others give the columns right of it, matrix
// and right-hand sides, the exchanges and products of [k0, k1); then the team meets and the
// panels move on. Neither side reads what the other writes: the factorization of [k1, k2)
// exchanges rows only within those columns, and the columns from k2 on receive its exchanges
// after the meeting, when [k1, k2) is completed for them.
// DONE and AHEAD are the workspaces of the two panels (the same one without look-ahead).
Index eliminate(const System& s, double eps, Workspace* done, Workspace* ahead,
                const LinsolBlocking& blocking, Barriers& barriers) {
  const Team team{0, omp_get_num_threads(), &barriers.whole};
  const Index w = blocking.panel_width;
  const bool look_ahead = ahead != done;
  Index k0 = 0;
  Index k1 = std::min(s.nt, w);
  Index failed = factor_panel(s, k0, k1, eps, *done, blocking, team);
  for (;;) {
    if (failed >= 0) {
      pack_multipliers(s, k0, failed - k0, *done, team);
      complete_columns(s, k0, failed - k0, s.nt, s.nt + s.nrhs, *done, blocking.task_columns,
                       team);
      return failed;
    }
    pack_multipliers(s, k0, k1 - k0, *done, team);
    if (k1 == s.nt) {
      complete_columns(s, k0, k1 - k0, k1, s.nt + s.nrhs, *done, blocking.task_columns, team);
      return -1;
    }
    const Index k2 = std::min(s.nt, k1 + w);
    if (!look_ahead) {
      complete_columns(s, k0, k1 - k0, k1, s.nt + s.nrhs, *done, blocking.task_columns, team);
      failed = factor_panel(s, k1, k2, eps, *ahead, blocking, team);
    } else {
      const int factoring = panel_threads(team.size, k2 - k1, s.nt + s.nrhs - k2);
      if (team.leader()) {
        barriers.panel.set_threads(factoring);
        barriers.update.set_threads(team.size - factoring);
      }
      complete_columns(s, k0, k1 - k0, k1, k2, *done, blocking.task_columns, team);
      if (team.rank() < factoring) {
        const Team panel_team{0, factoring, &barriers.panel};
        const Index failed_ahead = factor_panel(s, k1, k2, eps, *ahead, blocking, panel_team);
        if (panel_team.leader()) ahead->failed_column = failed_ahead;
      } else {
        const Team update_team{factoring, team.size - factoring, &barriers.update};
        complete_columns(s, k0, k1 - k0, k2, s.nt + s.nrhs, *done, blocking.task_columns,
                         update_team);
      }
      team.meet();
      failed = ahead->failed_column;
      std::swap(done, ahead);
    }
    k0 = k1;
    k1 = k2;
  }
}

// RHS(i,l) := RHS(i,l) - U(i,j)*RHS(j,l) for j = i+1..nt-1 ascending, rows from the bottom
// (U(i,j) read from C1(j,i)), every right-hand side in one pass over the rows, and with them
// the solves with U of EXTRA (none when null).
void substitute_back(const System& s, FirstConditionSolves* extra) {
  std::vector<upper_solves::UpperVector> vectors;
  for (Index l = 0; l < s.nrhs; ++l) vectors.push_back({s.rhs + l * s.nt, false});
  if (extra != nullptr) {
    vectors.push_back({extra->start.data(), true});
    if (!extra->alternating.empty()) vectors.push_back({extra->alternating.data(), true});
  }
  upper_solves::substitute_back(s.nt, s.a, vectors.data(), static_cast<Index>(vectors.size()));
}

// Threads for an elimination of about NT*NT*(NT+NRHS)/3 products: one for every
// 4*parallel_work of them, at most OpenMP's thread count (all of it with parallel_work = 0).
int team_size(const System& s, const LinsolBlocking& blocking) {
  const Index all = omp_get_max_threads();
  if (blocking.parallel_work <= 0) return static_cast<int>(all);
  const Index products = s.nt * s.nt * (s.nt + s.nrhs) / 3;
  return static_cast<int>(std::clamp<Index>(products / (4 * blocking.parallel_work), 1, all));
}

// The panel width of BLOCKING for a system of order NT: at least 1, at most NT.
Index panel_width_for(Index nt, const LinsolBlocking& blocking) {
  return std::clamp<Index>(blocking.panel_width, 1, std::max<Index>(nt, 1));
}

// Eliminates every pivot column of the system with the block sizes of BLOCKING, on a team sized
// by the work; the column whose pivot fails the threshold, or -1.
Index eliminate_system(const System& s, double eps, const LinsolBlocking& blocking) {
  LinsolBlocking sizes = blocking;
  sizes.panel_width = panel_width_for(s.nt, blocking);
  sizes.leaf_width = std::max<Index>(1, blocking.leaf_width);
  sizes.task_columns = std::max(NR, round_up(blocking.task_columns, NR));
  const int team = team_size(s, sizes);
  Workspace first(s, sizes.panel_width, team);
  std::optional<Workspace> second;
  if (sizes.look_ahead && team >= 2) second.emplace(s, sizes.panel_width, team);
  Workspace* ahead = second ? &*second : &first;
  Barriers barriers;
  Index failed = -1;
#pragma omp parallel num_threads(team)
  {
#pragma omp single
    barriers.whole.set_threads(omp_get_num_threads());
    const Index failed_here = eliminate(s, eps, &first, ahead, sizes, barriers);
#pragma omp master
    failed = failed_here;
  }
  return failed;
}

}  // namespace

void linsol_blocked(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
                    const double& EPS, std::int32_t& KWJ, const LinsolBlocking& blocking) {
  const System s{C1.data(), RHS.data(), NT, NRHS};
  if (eliminate_system(s, EPS, blocking) >= 0) {
    KWJ = 1;
    return;
  }
  substitute_back(s, nullptr);
  KWJ = 0;
}

void linsol_with_condition(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1,
                           Matrix& RHS, const double& EPS, std::int32_t& KWJ,
                           const double& ANORM, double& CONDITION) {
  const System s{C1.data(), RHS.data(), NT, NRHS};
  if (eliminate_system(s, EPS, linsol_blocking(NT)) >= 0) {
    KWJ = 1;
    return;
  }
  KWJ = 0;
  if (s.nt == 0) {
    CONDITION = 0;
    return;
  }
  FirstConditionSolves solved = first_condition_vectors(s.nt);
  substitute_back(s, &solved);
  CONDITION = condition_from_first_solves(s.nt, s.a, ANORM, solved);
}

LinsolBlocking linsol_blocking(std::int64_t nt) {
  LinsolBlocking blocking;
  blocking.panel_width = nt <= 1500 ? 64 : nt <= 3000 ? 96 : 256;
  blocking.task_columns = nt <= 3000 ? 16 * 6 : 64 * 6;
  return blocking;
}

void LINSOL(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
            const double& EPS, std::int32_t& KWJ) {
  linsol_blocked(NT, NRHS, C1, RHS, EPS, KWJ, linsol_blocking(NT));
}

double linsol_work_bytes(std::int64_t NT, std::int64_t NRHS) {
  const Index panel_width = panel_width_for(NT, LinsolBlocking{});
  const Workspace::Entries packed = Workspace::entries(NT, NRHS, panel_width, omp_get_max_threads());
  const double aligned = 64.0 * 3;  // each buffer rounded up to a cache line
  return sizeof(double) * (static_cast<double>(packed.multipliers) +
                           static_cast<double>(packed.pivot_rows) +
                           static_cast<double>(packed.pivot_block)) +
         aligned + static_cast<double>(NT) * (sizeof(Index) + sizeof(double));
}

}  // namespace qiro
