// The picture of a solution: which panels it has, which curves each panel shows, their scales,
// markers and legends, laid out on the page as a Drawing that every output format renders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot_drawing.hpp"
#include "plot_model.hpp"

namespace qiro::plot {

struct PlotOptions {
  std::vector<int> orders;  // the derivative orders drawn, increasing; empty: every order
  bool normalise = false;   // each curve divided by its largest magnitude
  bool log_x = false;       // logarithmic axes; values <= 0 are left out of the curves
  bool log_y = false;
  bool by_unknown = false;  // one panel per unknown, not one per unknown and order
};

// A second solution drawn over the first, with the difference.
struct Comparison {
  const Report* report;  // its tables are matched to the first's by unknown and order
  std::string name;      // as the legends name it
};

// The largest N whose nodes get markers: beyond, markers would merge into a band.
inline constexpr int most_marked_intervals = 100;

// The picture of REPORT: a title naming N, MDL (from a report) and the interval, then panels
// stacked, each with axes, ticks and their numbers, grid lines, curves and a legend.
// By default a panel per unknown and derivative order, each on its own scale, with the true
// values; OPTIONS choose the orders, normalising, logarithmic axes and a panel per unknown.
// A curve passes through the nodes of its unknown in order, with a marker on each while
// N <= most_marked_intervals; a node whose value or x is no number breaks it, as does a value
// <= 0 on a logarithmic axis. With COMPARE, each curve that COMPARE has too is drawn over it
// in a darker shade, dashed, with square markers, and a panel of the difference (the solution
// less COMPARE, its magnitude on a logarithmic y axis) follows, at the nodes that both share.
//   REPORT   in  the solution, at least one table
//   OPTIONS  in  as above
//   COMPARE  in  the second solution, or none
// Throws ReportError when no table has any of the orders asked for, or COMPARE has none of the
// curves drawn.
Drawing draw_solution(const Report& report, const PlotOptions& options,
                      const std::optional<Comparison>& compare);

}  // namespace qiro::plot
