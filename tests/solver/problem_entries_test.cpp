// The marker of BCOEF's unwritten entries as the problem definition's view shows it: the entries
// of the run's conditions and unknowns marked at once, every other entry marked before the view
// first hands one of them out, and never after an entry was written.
#include "solver/problem_entries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace qiro {
namespace {

// R = 2 unknowns, MORD = (2, 1), T = 3 conditions, N = 4: BCOEF is (1:100, 1:100, 0:2).
Table<std::int32_t, 1> orders() {
  Table<std::int32_t, 1> MORD({Bounds{1, 2}});
  MORD(1) = 2;
  MORD(2) = 1;
  return MORD;
}

struct Sizes {
  Table<std::int32_t, 1> MORD = orders();
  SystemShape shape = make_shape(2, 2, 4, 3, 13, MORD);
  ProblemTables tables = create_problem_tables(shape);
};

bool unwritten(double value) { return std::isnan(value); }

TEST(UnwrittenConditionWeights, TheRunsConditionsAreMarkedAtOnceTheRestOnFirstReach) {
  Sizes run;
  Table<double, 3>& BCOEF = run.tables.BCOEF;
  DeferredFill<double, 3> weights = mark_unwritten_condition_weights(run.shape, run.tables);
  for (std::int64_t d = 0; d <= 2; ++d) {
    for (std::int64_t j = 1; j <= 100; ++j) {
      for (std::int64_t c = 1; c <= 100; ++c) {
        EXPECT_EQ(unwritten(BCOEF(c, j, d)), c <= 3 && j <= 2) << c << "," << j << "," << d;
      }
    }
  }
  BcoefTable view(BCOEF, "BCOEF", nullptr, &weights);
  view(3, 2, 2) = 5.0;  // within the run's conditions and unknowns: nothing else is marked
  EXPECT_EQ(BCOEF(4, 2, 2), 0.0);
  EXPECT_EQ(BCOEF(1, 3, 0), 0.0);
  // Read through the const view, beyond the unknowns of the run: every entry is marked before
  // it is handed out, and the one written keeps its value.
  const BcoefTable& reading = view;
  EXPECT_TRUE(unwritten(reading(1, 100, 0)));
  for (std::int64_t d = 0; d <= 2; ++d) {
    for (std::int64_t j = 1; j <= 100; ++j) {
      for (std::int64_t c = 1; c <= 100; ++c) {
        if (c == 3 && j == 2 && d == 2) continue;
        EXPECT_TRUE(unwritten(BCOEF(c, j, d))) << c << "," << j << "," << d;
      }
    }
  }
  EXPECT_EQ(BCOEF(3, 2, 2), 5.0);
  // Once marked, the rest is not marked again.
  view(50, 50, 1) = 7.0;
  EXPECT_TRUE(unwritten(reading(60, 60, 1)));  // reaches the rest again
  EXPECT_EQ(BCOEF(50, 50, 1), 7.0);
}

TEST(UnwrittenConditionWeights, ViewsOnSeveralThreadsMarkTheRestOnceBeforeTheyWrite) {
  for (int trial = 0; trial < 20; ++trial) {
    Sizes run;
    DeferredFill<double, 3> weights = mark_unwritten_condition_weights(run.shape, run.tables);
    BcoefTable view(run.tables.BCOEF, "BCOEF", nullptr, &weights);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&view, t] { view(10 + t, 90, 2) = t; });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(run.tables.BCOEF(10 + t, 90, 2), t) << t;
    EXPECT_TRUE(unwritten(run.tables.BCOEF(100, 100, 0)));
  }
}

}  // namespace
}  // namespace qiro
