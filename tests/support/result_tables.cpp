#include "support/result_tables.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/run_qiro.hpp"

namespace qiro::testing {

namespace {

// The derivative order of a column label such as "(X)", "''(X)" or "(4TH)".
int label_order(const std::string& label) {
  if (label[0] != '(') return static_cast<int>(label.find('('));
  return label == "(X)" ? 0 : std::atoi(label.c_str() + 1);
}

// A data row starts with a blank, the node number in I3 (asterisks from node 1000 on) and
// a blank.
bool is_data_row(const std::string& record) {
  return record.size() >= 30 && record[0] == ' ' && record[4] == ' ' &&
         (std::isdigit(static_cast<unsigned char>(record[3])) || record[3] == '*');
}

struct Column {
  int unknown;
  int order;
};

// Columns of a heading row: groups of 16 characters from position 21, each three blanks, "Y",
// the unknown's number in I3, its label in A6 and three blanks (the number may fill all three
// places, as in "Y100(X)").
std::vector<Column> heading_columns(const std::string& record) {
  std::vector<Column> columns;
  for (std::size_t start = 21; start + 13 <= record.size(); start += 16) {
    std::string label = record.substr(start + 7, 6);
    label.erase(label.find_last_not_of(' ') + 1);
    columns.push_back({std::atoi(record.substr(start + 4, 3).c_str()), label_order(label)});
  }
  return columns;
}

}  // namespace

double field_value(const std::string& field) {
  std::string text = field;
  const std::size_t sign = text.find_last_of("+-");
  if (sign != std::string::npos && sign > 0 && text.find('E') == std::string::npos) {
    text = field.substr(0, sign).append("E").append(field.substr(sign));
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) throw std::runtime_error("not a number: " + field);
  return value;
}

bool matches_to_printed_digits(double printed, double exact, double absolute) {
  const double half_unit =
      exact == 0 ? 0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(exact))) + 1 - 5);
  return std::fabs(printed - exact) <= std::max(half_unit * (1 + 1e-9), absolute);
}

PrintedValues printed_values(const std::string& report) {
  PrintedValues values;
  std::vector<Column> columns;
  int node = 0;  // rows come in node order; I3 cannot show nodes from 1000 on
  for (const std::string& record : records(report)) {
    if (record.rfind(" NODE", 0) == 0) {
      columns = heading_columns(record);
      node = 0;
      continue;
    }
    if (columns.empty() || !is_data_row(record)) continue;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::size_t start = 18 + 13 * c;
      if (start + 12 > record.size()) break;
      values[{columns[c].unknown, columns[c].order, node}] =
          field_value(record.substr(start, 12));
    }
    ++node;
  }
  return values;
}

}  // namespace qiro::testing
