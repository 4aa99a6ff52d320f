// The outputs beside the report, from TORVEX itself: the full-precision solution read back bit
// for bit against the solution of the same solve, and against the report rendered from it.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_layout.hpp"
#include "solver/torvex.hpp"

namespace qiro {
namespace {

// Keeps the records it is given, and whether it was completed.
struct KeptRecords : OutputSink {
  std::vector<std::string> records;
  int completions = 0;
  void write_record(std::string_view record) override { records.emplace_back(record); }
  void complete() override { ++completions; }
};

std::vector<std::string> cells(const std::string& record) {
  std::vector<std::string> result(1);
  for (const char c : record) {
    if (c == ',') {
      result.emplace_back();
    } else {
      result.back().push_back(c);
    }
  }
  return result;
}

double read_back(const std::string& cell) {
  double value = 0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  EXPECT_TRUE(error == std::errc() && end == cell.data() + cell.size()) << cell;
  return value;
}

// The built-in problem on [0, 1] with MORD = (2, 2), solved by TORVEX with MPT = 2.
struct BuiltinRun {
  explicit BuiltinRun(std::int32_t N_, std::int32_t MDL_) : N(N_), MDL(MDL_) {
    MORD(1) = MORD(2) = 2;
  }
  std::int32_t R = 2, MM = 2, T = 4, MPT = 2, N, MDL;
  double A = 0, B = 1;
  Table<std::int32_t, 1> MORD{{Bounds{1, 2}}};
  Table<std::int32_t, 1> MAUX{{Bounds{1, 2}}};
  std::int32_t NT() const { return (N + 1) * R + T; }
};

TEST(Outputs, SolutionReadsBackBitForBit) {
  for (const auto& [N, MDL] : {std::pair{10, 2}, std::pair{7, 1}, std::pair{300, 2}}) {
    SCOPED_TRACE(N);
    const BuiltinRun run(N, MDL);
    const std::optional<Table<double, 3>> YSOL = solve_collocation(
        run.A, run.B, run.R, run.MM, run.N, run.T, run.MORD, run.MAUX, run.MDL, run.NT(),
        SolvePath::kGlobalMatrix, 0, nullptr);
    ASSERT_TRUE(YSOL.has_value());

    KeptRecords report, console, solution;
    RunChannels channels{report, console};
    channels.outputs.solution = &solution;
    TORVEX(run.A, run.B, run.R, run.MM, run.N, run.T, run.MORD, run.MAUX, run.MPT, run.MDL,
           run.NT(), channels);
    EXPECT_EQ(solution.completions, 1);
    EXPECT_TRUE(console.records.empty());
    ASSERT_EQ(solution.records.size(), 1u + 2 * (N + 1));

    // The values read back, bit for bit those of the solve.
    Table<double, 3> read({Bounds{1, 2}, Bounds{0, 2}, Bounds{0, N}});
    for (std::size_t r = 1; r < solution.records.size(); ++r) {
      const std::vector<std::string> row = cells(solution.records[r]);
      ASSERT_EQ(row.size(), 6u);
      const int j = std::stoi(row[0]), l = std::stoi(row[1]);
      EXPECT_EQ(read_back(row[2]), ((1.0 - 0.0) * l) / N + 0.0);
      for (int k = 0; k <= 2; ++k) {
        read(j, k, l) = read_back(row[3 + k]);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read(j, k, l)),
                  std::bit_cast<std::uint64_t>((*YSOL)(j, k, l)))
            << solution.records[r];
      }
    }

    // The report's tables are those rendered from the values read back: records 6.. of the
    // result section follow the one-blank record and the three-record banner.
    KeptRecords rendered;
    for (std::int32_t j = 1; j <= 2; ++j) PRTSOL(rendered, read, j, N, 2, 0.0, 1.0, 2, 2);
    ASSERT_EQ(report.records.size(), 4 + rendered.records.size() + 1);
    for (std::size_t r = 0; r < rendered.records.size(); ++r) {
      EXPECT_EQ(report.records[4 + r], rendered.records[r]);
    }
  }
}

}  // namespace
}  // namespace qiro
