// Writes the result tables of a report as CSV.
#include "plot_csv.hpp"

#include <algorithm>
#include <cstddef>

namespace qiro::plot {
namespace {

// Builds the whole CSV text in memory from the printed fields, without reformatting numbers.
// write_csv first finds the widest table and passes that width to the header and to each row, so
// that all lines have the same number of cells.
std::string cell(const PrintedField& field) { return field ? field->text : ""; }

// The number of derivative columns of the widest table.
std::size_t column_count(const Report& report) {
  std::size_t count = 0;
  for (const UnknownTable& table : report.tables) count = std::max(count, table.columns.size());
  return count;
}

std::string header_row(std::size_t columns) {
  std::string row = "unknown,node,x";
  for (std::size_t order = 0; order < columns; ++order) {
    row.append(",Y").append(derivative_label(static_cast<int>(order)));
  }
  return row + "\n";
}

std::string data_row(const UnknownTable& table, std::size_t node, std::size_t columns) {
  std::string row = std::to_string(table.unknown) + "," + std::to_string(node) + "," +
                    cell(table.x[node]);
  for (std::size_t order = 0; order < columns; ++order) {
    row += ",";
    // The position in table.columns stands for the order, as in the header. With a width of 3, a
    // table of 2 columns still gets its third comma, followed by nothing.
    if (order < table.columns.size()) row += cell(table.columns[order].values[node]);
  }
  return row + "\n";
}

}  // namespace

std::string write_csv(const Report& report) {
  const std::size_t columns = column_count(report);
  std::string csv = header_row(columns);
  for (const UnknownTable& table : report.tables) {
    for (std::size_t node = 0; node < table.x.size(); ++node) {
      csv += data_row(table, node, columns);
    }
  }
  return csv;
}

}  // namespace qiro::plot
