// The result tables of a report as an SVG picture that any browser opens.
#pragma once

#include <string>

#include "plot_report.hpp"

namespace qiro::plot {

// The SVG text of REPORT: a title naming N, MDL and the interval, then one panel per unknown
// function, stacked, each with axes, ticks and numbers, one curve per printed derivative and a
// legend. Each curve is drawn as its values divided by its largest magnitude (the divisor,
// shown in the legend), so that values of any size from the smallest to the largest double
// stay readable.
// Every curve is one <path class="curve"> with its heading label in data-label and one point
// per node; a node whose value (or x) the report did not print as a number breaks the path.
std::string write_svg(const Report& report);

}  // namespace qiro::plot
