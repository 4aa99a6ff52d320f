/*
 * Takes CSV text apart in three steps, text to records, record to cells, cell to double, and
 * reports malformed input as a gtest failure that does not stop the caller.
 */
#include "support/csv_text.hpp"

#include <gtest/gtest.h>

#include <charconv>

namespace qiro::testing {

std::vector<std::string> csv_records(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end - start));
  }
  return result;
}

std::vector<std::string> csv_cells(const std::string& record) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t comma; (comma = record.find(',', start)) != std::string::npos;
       start = comma + 1) {
    result.push_back(record.substr(start, comma - start));
  }
  // What follows the last comma is a cell too: "a,,b," gives four cells, the empty record one
  // empty cell.
  result.push_back(record.substr(start));
  return result;
}

double csv_number(const std::string& cell) {
  double value = 0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  EXPECT_TRUE(error == std::errc() && end == cell.data() + cell.size()) << cell;
  return value;
}

}  // namespace qiro::testing
