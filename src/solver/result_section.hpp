// What follows the solve of a problem in the report: the result section, and the check that
// the solution is finite. TORVEX writes them for a run; a caller that solves a posed problem
// itself (collocation.hpp) writes the same records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/table.hpp"
#include "report/record_sink.hpp"

namespace qiro {

// Writes the result section: the one-blank record of a solved problem; when MPT >= 0 the
// banner and the table of every unknown j up to the order min(MORD(j), MPT); the closing line.
//   report  out  the channel of the report's records
//   YSOL    in   (1:R, 0:MM, 0:N) derivative k of unknown j at node l
//   MORD    in   (1:R) highest derivative order of each unknown
//   R, MM   in   extents of YSOL
//   N       in   number of subintervals
//   MPT     in   print level: highest derivative order printed (none when negative)
//   A, B    in   ends of the interval
//   X       in   when given, (0:N) the abscissas of the nodes of a mesh of their own, shown in
//                place of those of N equal subintervals
void write_result_section(RecordSink& report, const Table<double, 3>& YSOL,
                          const Table<std::int32_t, 1>& MORD, std::int32_t R, std::int32_t MM,
                          std::int32_t N, std::int32_t MPT, double A, double B,
                          const std::vector<double>* X = nullptr);

// The text that names the first value of the solution that is not finite, in the order of
// the report: unknown by unknown, derivative by derivative from 0, node by node; empty when
// every value is finite.
//   R, N  in  number of unknowns, number of subintervals
//   MORD  in  (1:R) highest derivative order of each unknown
//   YSOL  in  (1:R, 0:MM, 0:N) the solution
std::string first_non_finite_value(std::int32_t R, std::int32_t N,
                                   const Table<std::int32_t, 1>& MORD,
                                   const Table<double, 3>& YSOL);

}  // namespace qiro
