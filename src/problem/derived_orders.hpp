// For a problem definition that derives the order of each unknown from its own text (the
// problem-file language takes the highest derivative of y_j in the equations): the orders it
// derived, when they disagree with the run's, for the solver to name the unknown that differs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "problem/probdef.hpp"

namespace qiro {

// Thrown by PROBDEF when the orders it derives do not fit the sizes it is given (their sum is
// not T, or their largest not MM). The run stops with PLACE followed by the first unknown whose
// order differs from MORD: "QIRO-PROBLEM.DAT: the input gives y1 order 3, the equations use y1
// up to order 2"; the text of the exception says the same in terms of T and MM, for a caller
// that does not know MORD.
class OrdersDisagree : public ProblemError {
 public:
  // PLACE   where the orders are derived, with its separator ("QIRO-PROBLEM.DAT: ")
  // ORDERS  the order derived for each unknown j = 1..R at [j - 1]; -1 where it is not used
  // TEXT    the disagreement in terms of T and MM
  OrdersDisagree(std::string place, std::vector<std::int32_t> orders, const std::string& text)
      : ProblemError(place + text), place_(std::move(place)), orders_(std::move(orders)) {}
  const std::string& place() const { return place_; }
  const std::vector<std::int32_t>& orders() const { return orders_; }

 private:
  std::string place_;
  std::vector<std::int32_t> orders_;
};

}  // namespace qiro
