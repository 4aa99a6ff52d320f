// The report's records: the header block with the echo of the run parameters, the records
// around the result section, and the result table of one unknown function.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table.hpp"
#include "report/record_sink.hpp"
#include "report/report_texts.hpp"

namespace qiro {

// The abscissa of node l as the result tables show it, ((B-A)*l)/N + A.
double node_abscissa(std::int32_t l, std::int32_t N, double A, double B);

// The abscissa of node l of a run: X(l) on a mesh of its own (X not null, (0:N)), else
// node_abscissa(l, N, A, B) on N equal subintervals.
inline double node_abscissa(std::int32_t l, std::int32_t N, double A, double B,
                            const std::vector<double>* X) {
  return X != nullptr ? (*X)[static_cast<std::size_t>(l)] : node_abscissa(l, N, A, B);
}

// Writes the header block and the echo of the parameters.
void write_header_block(RecordSink& report, double A, double B, std::int32_t R, std::int32_t MM,
                        std::int32_t T, std::int32_t N, std::int32_t MDL, std::int32_t MPT);

// The one-blank record that follows a successful solve.
void write_solved_record(RecordSink& report);

// The three-record banner of the result section.
void write_result_banner(RecordSink& report);

// The closing line of the solve.
void write_closing_line(RecordSink& report);

// The message of a singular system, for the report and the console.
using report_texts::kSingularMessage;

// Writes the result table of unknown J: derivative orders 0..LEVEL (at most 0..11) at nodes
// 0..N, in column groups of at most four orders.
//   YSOL   in  (1:R, 0:MM, 0:N) YSOL(j,k,l) is derivative k of unknown j at node l
//   J      in  the unknown's number
//   N      in  number of subintervals
//   LEVEL  in  highest derivative order to print
//   A, B   in  ends of the interval; the abscissa of node l is ((B-A)*l)/N + A
//   MM, R  in  extents of YSOL
//   X      in  when given, (0:N) the abscissas of the nodes of a mesh, shown in place of
//              ((B-A)*l)/N + A
void PRTSOL(RecordSink& report, const Table<double, 3>& YSOL, std::int32_t J, std::int32_t N,
            std::int32_t LEVEL, double A, double B, std::int32_t MM, std::int32_t R,
            const std::vector<double>* X = nullptr);

}  // namespace qiro
