/*
 * Renders the solution table of a solved problem into the report, and searches the same table for
 * an infinity or a NaN. The two routines share no state; TORVEX writes the section first and only
 * then rejects the run on a non-empty text, so the offending values already stand in the report.
 */
#include "solver/result_section.hpp"

#include <algorithm>
#include <cmath>

#include "base/process_limits.hpp"
#include "report/report_layout.hpp"

namespace qiro {

void write_result_section(RecordSink& report, const Table<double, 3>& YSOL,
                          const Table<std::int32_t, 1>& MORD, std::int32_t R, std::int32_t MM,
                          std::int32_t N, std::int32_t MPT, double A, double B,
                          const std::vector<double>* X) {
  write_solved_record(report);
  if (MPT >= 0) {
    write_result_banner(report);
    // The team that renders the rows of the tables: the processors free now.
    use_free_processors(std::int64_t{N} + 1);
    for (std::int32_t j = 1; j <= R; ++j) {
      // With MORD(j) = 3 and MPT = 1 the level is 1; a negative MORD(j) would skip the unknown.
      const std::int32_t LEVEL = std::min(MORD(j), MPT);
      if (LEVEL >= 0) PRTSOL(report, YSOL, j, N, LEVEL, A, B, MM, R, X);
    }
  }
  write_closing_line(report);
}

std::string first_non_finite_value(std::int32_t R, std::int32_t N,
                                   const Table<std::int32_t, 1>& MORD,
                                   const Table<double, 3>& YSOL) {
  for (std::int32_t j = 1; j <= R; ++j) {
    // Orders above MORD(j) are not examined, though YSOL has room up to MM.
    for (std::int32_t k = 0; k <= MORD(j); ++k) {
      for (std::int32_t l = 0; l <= N; ++l) {
        const double y = YSOL(j, k, l);
        if (std::isfinite(y)) continue;
        return "unknown " + std::to_string(j) + " is not finite: its derivative " +
               std::to_string(k) + (std::isinf(y) ? " is infinite" : " is not a number") +
               " at node " + std::to_string(l);
      }
    }
  }
  return "";
}

}  // namespace qiro
