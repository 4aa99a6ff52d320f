// What the tests of the problem-file language share: the sizes of a run and the check that
// each text of a table is refused with its exact message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "base/run_end.hpp"
#include "problem/derived_orders.hpp"
#include "problem_file/problem_reader.hpp"

namespace qiro::problem_file::test_reading {

// R, MM, N, T on [A, B] = [0, 1] (H = 1/N), with MAUX = (3, 5, 7, ...).
inline RunSizes sizes(std::int32_t R, std::int32_t MM, std::int32_t N, std::int32_t T) {
  RunSizes s{0.0, 1.0, R, MM, N, T, {}};
  for (std::int32_t j = 1; j <= R; ++j) s.MAUX.push_back(2 * j + 1);
  return s;
}

// One unknown of order 2 with two conditions, and a problem file that poses it correctly.
inline const RunSizes kOne = sizes(1, 2, 10, 2);
inline const std::string kGoodConditions = "condition 1: y1(A) = 0\ncondition 2: y1(B) = 0\n";
inline const std::string kGood = "equation 1: y1'' = 0\n" + kGoodConditions;

struct Mistake {
  std::string text;
  RunSizes sizes;
  std::string message;
};

// Every text of MISTAKES is refused with its message.
inline void expect_refused(std::span<const Mistake> mistakes) {
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.text);
    try {
      read_problem(mistake.text, mistake.sizes);
      ADD_FAILURE() << "read without a complaint";
    } catch (const RunRejected& rejected) {
      EXPECT_EQ(rejected.what(), mistake.message);
    } catch (const OrdersDisagree& disagreement) {
      EXPECT_EQ(disagreement.what(), mistake.message);
    }
  }
}

}  // namespace qiro::problem_file::test_reading
