// A drawing as PNG or PDF bytes, rendered by cairo from the same shapes as the SVG.
#pragma once

#include <string>

#include "plot_drawing.hpp"

namespace qiro::plot {

// The largest width or height, in pixels, of a PNG that cairo draws.
inline constexpr double largest_png_side = 32767;

// The PNG file of DRAWING, one pixel per page unit, without transparency.
// Throws std::runtime_error when DRAWING is larger than largest_png_side or cairo fails,
// std::bad_alloc when it runs out of memory.
std::string png_bytes(const Drawing& drawing);

// The PDF file of DRAWING, one page of one point per page unit, with DRAWING's title.
// Throws as png_bytes, but for the size.
std::string pdf_bytes(const Drawing& drawing);

}  // namespace qiro::plot
