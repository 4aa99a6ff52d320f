// A drawing as SVG text, which any browser opens. Text stays text (searchable, scaled by the
// browser's fonts), and each curve keeps its label, so that a reader of the file finds it.
#pragma once

#include <string>

#include "plot_drawing.hpp"

namespace qiro::plot {

// The SVG text of DRAWING: a <title>, then every shape in page units, one <g class="panel">
// with the panel's id per panel. A polyline is a <path> whose class is its role (a curve's
// carries its label in data-label), with an "M x,y" per run and " L x,y" per further point; a
// run of one point is "M x,y h0" with round caps. Markers are a <g class="ROLE"> of <circle>
// or <rect> elements; a text is a <text> whose class is its role. Numbers have two decimals.
std::string svg_text(const Drawing& drawing);

}  // namespace qiro::plot
