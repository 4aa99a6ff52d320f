// Reports rendered in process by the program's own report layout, for the tests that read back
// what qiro writes: the records as the report file holds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.hpp"
#include "report/report_layout.hpp"
#include "support/run_texts.hpp"

namespace qiro::plot::rendered {

// Keeps every record written to it.
struct Records : RecordSink {
  std::vector<std::string> lines;
  void write_record(std::string_view record) override { lines.emplace_back(record); }
};

// The report of a solved run as the report file holds it: the header block, the result section
// with the table of every unknown j at LEVELS(j), the closing line. MM and MPT are the largest
// level, T is MM.
inline std::string report_of(const Table<double, 3>& YSOL, const std::vector<std::int32_t>& levels,
                             double A, double B, std::int32_t N, std::int32_t MDL) {
  const auto R = static_cast<std::int32_t>(levels.size());
  const std::int32_t MM = std::max(1, *std::max_element(levels.begin(), levels.end()));
  Records report;
  write_header_block(report, A, B, R, MM, MM, N, MDL, MM);
  write_solved_record(report);
  write_result_banner(report);
  for (std::int32_t j = 1; j <= R; ++j) PRTSOL(report, YSOL, j, N, levels[j - 1], A, B, MM, R);
  write_closing_line(report);
  return testing::joined(report.lines);
}

// The report of R = LEVELS.size() unknowns on [0, 1] whose every value is VALUE.
inline std::string report_of_constant(double value, const std::vector<std::int32_t>& levels,
                                      std::int32_t N) {
  const auto R = static_cast<std::int32_t>(levels.size());
  const std::int32_t MM = std::max(1, *std::max_element(levels.begin(), levels.end()));
  Table<double, 3> YSOL({Bounds{1, R}, Bounds{0, MM}, Bounds{0, N}});
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::int32_t k = 0; k <= MM; ++k) {
      for (std::int32_t l = 0; l <= N; ++l) YSOL(j, k, l) = value;
    }
  }
  return report_of(YSOL, levels, 0.0, 1.0, N, 2);
}

}  // namespace qiro::plot::rendered
