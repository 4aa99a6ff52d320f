// The solution in full precision and the estimate of its error, as CSV records: what --csv
// and --estimate write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/table.hpp"
#include "report/record_sink.hpp"

namespace qiro {

// Writes the header record "unknown,node,x,d0,d1,...,dMM", then one record per unknown j and
// node l, unknowns outermost: j, l, the abscissa ((B-A)*l)/N + A, and YSOL(j,k,l) for
// k = 0..MORD(j), each in full precision; the cells of orders above MORD(j) stay empty.
//   out    out  the channel of the records (without line ends)
//   YSOL   in   (1:R, 0:MM, 0:N) derivative k of unknown j at node l
//   MORD   in   (1:R) highest derivative order of each unknown
//   R, MM  in   extents of YSOL
//   N      in   number of subintervals
//   A, B   in   ends of the interval
//   X      in   when given, (0:N) the abscissas of the nodes of a mesh, written in place of
//               ((B-A)*l)/N + A
void write_solution_csv(RecordSink& out, const Table<double, 3>& YSOL,
                        const Table<std::int32_t, 1>& MORD, std::int32_t R, std::int32_t MM,
                        std::int32_t N, double A, double B,
                        const std::vector<double>* X = nullptr);

// Writes the header record "unknown,point,x,d0,d1,...,dMM", then one record per unknown j and
// point p (0 first), unknowns outermost: j, p, POINTS(p), and derivative k = 0..MORD(j) of
// unknown j there, interpolated from the nodes (interpolate_derivatives), in full precision;
// the cells of orders above MORD(j) stay empty.
//   out     out  the channel of the records (without line ends)
//   POINTS  in   the abscissas, each between A and B
//   YSOL    in   (1:R, 0:MM, 0:N) derivative k of unknown j at node l
//   MORD    in   (1:R) highest derivative order of each unknown
//   R, MM   in   extents of YSOL
//   N       in   number of subintervals
//   A, B    in   ends of the interval
//   X       in   when given, (0:N) the abscissas of the nodes of a mesh; else the nodes are
//                ((B-A)*l)/N + A
void write_points_csv(RecordSink& out, const std::vector<double>& POINTS,
                      const Table<double, 3>& YSOL, const Table<std::int32_t, 1>& MORD,
                      std::int32_t R, std::int32_t MM, std::int32_t N, double A, double B,
                      const std::vector<double>* X = nullptr);

// The estimate of the error of one derivative of one unknown.
struct EstimateRow {
  std::int32_t unknown = 0;
  std::int32_t order = 0;
  double max_abs_value = 0;                    // largest magnitude over the nodes
  std::optional<double> estimated_max_error;   // none where no estimate could be made
  std::optional<double> observed_order;        // none where it could not be measured
  std::string flag;                            // empty where the estimate can be trusted
};

// Writes the header record "unknown,order,max_abs_value,estimated_max_error,observed_order,
// flag", then one record per row, numbers in full precision, cells of absent values empty.
void write_estimate_csv(RecordSink& out, const std::vector<EstimateRow>& rows);

}  // namespace qiro
