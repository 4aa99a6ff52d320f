#include "problem_file/posed_problem.hpp"

#include <cstdlib>
#include <string>

namespace qiro::problem_file {

double condition_code(bool at_last_node, const std::vector<ConditionOrder>& orders) {
  std::string text = at_last_node ? "1." : "0.";
  for (const ConditionOrder& order : orders) text += static_cast<char>('0' + order.d);
  text.resize(10, '8');
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace qiro::problem_file
