// The checks of a problem file after its last statement: every equation and condition given,
// the orders of the equations against the input file's, every condition's orders below them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "problem/derived_orders.hpp"
#include "problem_file/statement_reader.hpp"

namespace qiro::problem_file::reading {

// Every equation and condition given, the highest orders in agreement with the input file,
// every condition's orders below them. The orders are checked before the conditions are
// counted: a condition is missing because an order is wrong more often than the other way.
void ProblemReader::check_complete() const {
  for (std::int32_t i = 1; i <= sizes_.R; ++i) {
    if (equation_lines_[static_cast<std::size_t>(i - 1)] == 0) {
      fail_file("equation " + std::to_string(i) + " is missing");
    }
  }
  check_derived_orders();
  for (std::int32_t c = 1; c <= sizes_.T; ++c) {
    if (condition_lines_[static_cast<std::size_t>(c - 1)] == 0) {
      fail_file("condition " + std::to_string(c) + " is missing");
    }
  }
  check_orders();
}

// The highest orders in the equations against T and MM of the input file; a disagreement
// carries the orders, for the solver to name the unknown whose order differs.
void ProblemReader::check_derived_orders() const {
  std::int32_t sum = 0;
  std::int32_t highest = 0;
  for (const std::int32_t m : highest_order_) {
    sum += std::max(m, 0);
    highest = std::max(highest, m);
  }
  const std::string place = std::string(kProblemFileName) + ": ";
  if (sum != sizes_.T) {
    throw OrdersDisagree(place, highest_order_,
                         "the highest orders of the unknowns in the equations add up to " +
                             std::to_string(sum) + ", the input file has T = " +
                             std::to_string(sizes_.T));
  }
  if (std::max(highest, 1) != sizes_.MM) {
    throw OrdersDisagree(place, highest_order_,
                         "the highest order in the equations is " + std::to_string(highest) +
                             ", the input file's orders go up to " + std::to_string(sizes_.MM));
  }
}

void ProblemReader::check_orders() const {
  for (const auto& [c, use] : condition_orders_) {
    const std::int32_t m = std::max(highest_order_[static_cast<std::size_t>(use.j - 1)], 0);
    if (use.d >= m) {
      std::string y = "y";
      y += std::to_string(use.j);
      fail(use.at, "condition " + std::to_string(c) + " takes " + y + primes(use.d) + ", but " +
                       y + " has the order " + std::to_string(m) +
                       " in the equations: a condition takes its orders 0.." +
                       std::to_string(m - 1));
    }
  }
}

}  // namespace qiro::problem_file::reading
