// The labels of the columns that a reader gave, in order, for comparison with those expected.
#pragma once

#include <string>
#include <vector>

#include "plot_model.hpp"

namespace qiro::plot::fixtures {

inline std::vector<std::string> labels_of(const UnknownTable& table) {
  std::vector<std::string> labels;
  for (const DerivativeColumn& column : table.columns) labels.push_back(column.label);
  return labels;
}

// Every table's labels, one table after the other.
inline std::vector<std::string> labels_of(const Report& report) {
  std::vector<std::string> labels;
  for (const UnknownTable& table : report.tables) {
    for (std::string& label : labels_of(table)) labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace qiro::plot::fixtures
