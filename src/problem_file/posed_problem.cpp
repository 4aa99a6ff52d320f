/*
 * Encodes the orders of a condition as one number and compares the sizes of two readings.
 */
#include "problem_file/posed_problem.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace qiro::problem_file {

double condition_code(bool at_last_node, const std::vector<ConditionOrder>& orders) {
  std::string text = at_last_node ? "1." : "0.";
  for (const ConditionOrder& order : orders) text += static_cast<char>('0' + order.d);
  // Ten characters are the two of "1." and eight digits: orders 0 and 2 at the last node give
  // 1.02888888.
  text.resize(10, '8');
  return std::strtod(text.c_str(), nullptr);
}

bool same_reading_sizes(const RunSizes& s, const RunSizes& t) {
  // Compared as bits, 0.0 and -0.0 differ.
  return std::bit_cast<std::uint64_t>(s.A) == std::bit_cast<std::uint64_t>(t.A) &&
         std::bit_cast<std::uint64_t>(s.B) == std::bit_cast<std::uint64_t>(t.B) && s.R == t.R &&
         s.MM == t.MM && s.N == t.N && s.T == t.T && s.MAUX == t.MAUX &&
         s.counts_given == t.counts_given && !s.let_value && !t.let_value;
}

}  // namespace qiro::problem_file
