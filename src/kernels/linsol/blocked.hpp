// The blocked elimination behind LINSOL, with its block sizes open to the tests. Every block
// size and thread count gives the same solution and KWJ, down to the last bit, as the plain
// loops: each entry receives the same products in the same order.
#pragma once

#include <cstdint>

#include "kernels/kernels.hpp"

namespace qiro {

struct LinsolBlocking {
  std::int64_t panel_width = 256;  // pivot columns factored together before the trailing update
  std::int64_t leaf_width = 8;     // columns of a panel eliminated one by one
  std::int64_t task_columns = 384; // columns of a task of the trailing update (a multiple of 6)
  // Work, in products, below which the pivot rows of a panel step are finished on one thread;
  // the team has one thread for every 4 times that much work of the whole elimination.
  // 0: all threads, sharing every step.
  std::int64_t parallel_work = 1 << 18;
  // Factor the next panel on some threads while the others finish the update of the panel
  // before (with two threads or more).
  bool look_ahead = true;
};

// The block sizes LINSOL takes for a system of order NT: up to NT = 3000, where a panel's
// factorization is a large share of the work, narrow panels (64 columns up to NT = 1500, 96
// above), which leave less of it to wait for, and tasks of 96 columns, enough of them for
// every thread; above, panels of 256 and tasks of 384. Leaves of 8; look-ahead.
LinsolBlocking linsol_blocking(std::int64_t nt);

// LINSOL with the given block sizes; the arguments are those of LINSOL.
void linsol_blocked(const std::int32_t& NT, const std::int32_t& NRHS, Matrix& C1, Matrix& RHS,
                    const double& EPS, std::int32_t& KWJ, const LinsolBlocking& blocking);

}  // namespace qiro
