/*
 * Builds comma-separated records as strings and hands them to the sink one at a time, column names
 * first. The two solution writers share a row shape of unknown, index, abscissa and MM+1
 * derivative cells; one copies the values stored at the nodes, the other interpolates them at
 * given points. Both get node positions from node_abscissa, so they agree on the mesh. No state is
 * kept between calls.
 */
#include "report/result_csv.hpp"

#include <string>

#include "kernels/hermite_interpolation.hpp"
#include "report/full_precision.hpp"
#include "report/report_layout.hpp"

namespace qiro {

void write_solution_csv(RecordSink& out, const Table<double, 3>& YSOL,
                        const Table<std::int32_t, 1>& MORD, std::int32_t R, std::int32_t MM,
                        std::int32_t N, double A, double B, const std::vector<double>* X) {
  std::string record = "unknown,node,x";
  for (std::int32_t k = 0; k <= MM; ++k) record.append(",d").append(std::to_string(k));
  out.write_record(record);
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::int32_t l = 0; l <= N; ++l) {
      record = std::to_string(j) + "," + std::to_string(l) + "," +
               full_precision(node_abscissa(l, N, A, B, X));
      for (std::int32_t k = 0; k <= MM; ++k) {
        record.append(",");
        // The comma above is written even for an absent order, so rows keep the heading's column
        // count: with MM=3 and MORD(j)=1 a row ends in d0,d1 and two empty cells.
        if (k <= MORD(j)) record.append(full_precision(YSOL(j, k, l)));
      }
      out.write_record(record);
    }
  }
}

void write_points_csv(RecordSink& out, const std::vector<double>& POINTS,
                      const Table<double, 3>& YSOL, const Table<std::int32_t, 1>& MORD,
                      std::int32_t R, std::int32_t MM, std::int32_t N, double A, double B,
                      const std::vector<double>* X) {
  std::string record = "unknown,point,x";
  for (std::int32_t k = 0; k <= MM; ++k) record.append(",d").append(std::to_string(k));
  out.write_record(record);
  std::vector<double> nodes;
  // The nodes are the same for every unknown, so their N+1 abscissas are gathered once, before the
  // loops.
  for (std::int32_t l = 0; l <= N; ++l) nodes.push_back(node_abscissa(l, N, A, B, X));
  std::vector<double> D;
  for (std::int32_t j = 1; j <= R; ++j) {
    for (std::size_t p = 0; p < POINTS.size(); ++p) {
      // D is reused for each point; the loop below reads D[0] to D[MORD(j)], so this call must
      // leave at least MORD(j)+1 values there.
      interpolate_derivatives(nodes, YSOL, j, MORD(j), POINTS[p], D);
      record = std::to_string(j) + "," + std::to_string(p) + "," + full_precision(POINTS[p]);
      for (std::int32_t k = 0; k <= MM; ++k) {
        record.append(",");
        if (k <= MORD(j)) record.append(full_precision(D[static_cast<std::size_t>(k)]));
      }
      out.write_record(record);
    }
  }
}

void write_estimate_csv(RecordSink& out, const std::vector<EstimateRow>& rows) {
  out.write_record("unknown,order,max_abs_value,estimated_max_error,observed_order,flag");
  // An absent value becomes an empty cell, which keeps it distinct from a measured 0.
  const auto optional_cell = [](const std::optional<double>& value) {
    return value ? full_precision(*value) : std::string();
  };
  for (const EstimateRow& row : rows) {
    // The flag goes out unquoted as the sixth cell, so its text must hold no comma or line break.
    out.write_record(std::to_string(row.unknown) + "," + std::to_string(row.order) + "," +
                     full_precision(row.max_abs_value) + "," +
                     optional_cell(row.estimated_max_error) + "," +
                     optional_cell(row.observed_order) + "," + row.flag);
  }
}

}  // namespace qiro
