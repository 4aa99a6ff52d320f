// The fill of a table: every entry the value given, whether the table is small (written by the
// calling thread) or large enough to be mapped from the system and written by the team.
#include "base/table.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "base/process_limits.hpp"

namespace qiro {
namespace {

// The count of entries of TABLE whose bits are not those of VALUE.
std::int64_t entries_not_holding(const Table<double, 2>& table, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::int64_t wrong = 0;
  for (std::size_t e = 0; e < table.size(); ++e) {
    wrong += std::bit_cast<std::uint64_t>(table.data()[e]) != bits;
  }
  return wrong;
}

// Sizes about the 8 MiB from which a table is mapped (1,048,576 doubles), with extents that
// no team size divides, and a NaN whose payload a copy through arithmetic would lose.
TEST(Table, FillSetsEveryEntryOnAnyTeam) {
  const double marker = std::bit_cast<double>(std::uint64_t{0x7FF80000DEADBEEF});
  const std::int64_t rows[] = {1000, 1048, 1049, 3001};
  for (const int threads : {1, 3, 7}) {
    const FixedProcessors team(threads);
    for (const std::int64_t n : rows) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(n) + " rows");
      Table<double, 2> table({Bounds{1, n}, Bounds{0, 1000}});
      table.fill(marker);
      EXPECT_EQ(entries_not_holding(table, marker), 0);
      table.fill(-0.0);
      EXPECT_EQ(entries_not_holding(table, -0.0), 0);
    }
  }
}

}  // namespace
}  // namespace qiro
