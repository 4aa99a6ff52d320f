// The storage counted for a solve: by hand for the sample's sizes, and against the tables that
// create_tables makes.
#include "solver/storage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "solver/core_tables.hpp"

namespace qiro {
namespace {

// The sample: R = 2, MM = 2, N = 10, T = 4, NT = 26. Bytes of each table, from its extents:
// KEQ 4*2*2*3 = 48, PEQ 8*2*2*3*11 = 1056, FEQ 8*2*11 = 176, BCODE 8*4*2 = 64,
// BCOEF 8*100*100*3 = 240000, BVAL 8*4 = 32, BNODE 4*4*100 = 1600, C1 8*26*26 = 5408,
// RHS 8*26 = 208, AINT 8*11*11 = 968, XPOW 8*11*3 = 264, YSOL 8*2*3*11 = 528, VEC and WRK
// 2*8*11 = 176: 250528 in all. The powers AINT^1 and AINT^2: 2*968 = 1936.
TEST(Storage, OfTheSampleByHand) {
  const SolveStorage storage = storage_of_solve(2, 2, 10, 4, 26);
  EXPECT_EQ(storage.tables, 250528.0);
  EXPECT_EQ(storage.powers, 1936.0);
  EXPECT_GT(storage.linsol_work, 0.0);
  EXPECT_EQ(storage.peak(), storage.tables + std::max(storage.powers, storage.linsol_work));
}

std::size_t bytes_of_tables(const CoreTables& t) {
  return t.KEQ.size() * 4 + (t.PEQ.size() + t.FEQ.size() + t.BCODE.size() + t.BCOEF.size() +
                             t.BVAL.size()) * 8 + t.BNODE.size() * 4 +
         (t.C1.size() + t.RHS.size() + t.AINT.size() + t.XPOW.size() + t.YSOL.size() +
          t.VEC.size() + t.WRK.size()) * 8;
}

TEST(Storage, CountsEveryTableThatIsCreated) {
  struct Case {
    std::vector<std::int32_t> orders;
    std::int32_t N;
  };
  const Case cases[] = {{{2, 2}, 10}, {{0, 1, 3}, 7}, {{1}, 1}, {{7, 0, 0, 5}, 30}};
  for (const Case& c : cases) {
    const auto R = static_cast<std::int32_t>(c.orders.size());
    Table<std::int32_t, 1> MORD({Bounds{1, R}});
    std::int32_t T = 0, MM = 1;
    for (std::int32_t j = 1; j <= R; ++j) {
      MORD(j) = c.orders[j - 1];
      T += MORD(j);
      MM = std::max(MM, MORD(j));
    }
    const std::int32_t NT = (c.N + 1) * R + T;
    SCOPED_TRACE("R = " + std::to_string(R) + ", N = " + std::to_string(c.N));
    const CoreTables tables = create_tables(make_shape(R, MM, c.N, T, NT, MORD));
    EXPECT_EQ(storage_of_solve(R, MM, c.N, T, NT).tables,
              static_cast<double>(bytes_of_tables(tables)));
  }
}

}  // namespace
}  // namespace qiro
