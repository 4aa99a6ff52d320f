// Renders a drawing with cairo: one routine draws every shape on a cairo context, whatever the
// surface (an image for PNG, a PDF page).
#include "plot_cairo.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

namespace qiro::plot {
namespace {

// Lets unique_ptr drop the surface's reference on every way out, including when check() throws.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
// A context holds its own reference to its surface, so render() releases it before the caller
// finishes the surface.
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPointer = std::unique_ptr<cairo_t, ContextDeleter>;

// Ends the rendering with the error that STATUS names, if any.
void check(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  // Running out of memory keeps its standard exception type; any other status becomes a
  // runtime_error with cairo's own text.
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  throw std::runtime_error(std::string("cannot be drawn: ") + cairo_status_to_string(status));
}

// Appends the bytes that cairo writes to the std::string CLOSURE.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  // The explicit length matters because PNG and PDF data can contain zero bytes.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void set_colour(cairo_t* cr, Colour colour) {
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// All runs go into one path with a single stroke, and the move at the start of each run leaves a
// gap between runs. Each run must hold at least one point, since front() is read unconditionally.
void draw(cairo_t* cr, const Polyline& line) {
  set_colour(cr, line.colour);
  cairo_set_line_width(cr, line.width);
  const double dashes[] = {8, 4};
  // The dash pattern stays on the context, so a solid line must clear it: a count of 0 turns
  // dashing off.
  cairo_set_dash(cr, dashes, line.dashed ? 2 : 0, 0);
  for (const std::vector<Point>& run : line.runs) {
    cairo_move_to(cr, run.front().x, run.front().y);
    // The loop visits the first point again. For a run of one point this gives a segment of length
    // zero, which the round caps set in render() turn into a dot.
    for (const Point& p : run) cairo_line_to(cr, p.x, p.y);
  }
  cairo_stroke(cr);
}

void draw(cairo_t* cr, const Markers& markers) {
  set_colour(cr, markers.colour);
  const double r = markers.radius;
  for (const Point& c : markers.centres) {
    if (markers.shape == MarkerShape::circle) {
      // Without a new sub-path, cairo would join the previous circle's end to this arc with a
      // straight line, and the fill would take in the area between.
      cairo_new_sub_path(cr);
      cairo_arc(cr, c.x, c.y, r, 0, 2 * M_PI);
    } else {
      cairo_rectangle(cr, c.x - r, c.y - r, 2 * r, 2 * r);
    }
  }
  cairo_fill(cr);
}

void draw(cairo_t* cr, const Rectangle& rectangle) {
  set_colour(cr, rectangle.colour);
  cairo_rectangle(cr, rectangle.corner.x, rectangle.corner.y, rectangle.width,
                  rectangle.height);
  if (rectangle.filled) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, 1);
    // Clears the dashes that an earlier dashed polyline may have left on the context.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke(cr);
  }
}

void draw(cairo_t* cr, const Text& text) {
  cairo_select_font_face(cr, "sans-serif",
                         text.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         text.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, text.size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.text.c_str(), &extents);
  // The shift moves the start of the text back from the anchor point: with an advance of 30, a
  // middle anchor gives 15 and an end anchor 30.
  const double shift = text.anchor == Anchor::start    ? 0
                       : text.anchor == Anchor::middle ? extents.x_advance / 2
                                                       : extents.x_advance;
  set_colour(cr, text.colour);
  cairo_save(cr);
  // Moving the origin to the anchor before turning makes the shift act along the direction of the
  // text, so anchors work the same for turned text, which reads upwards. The save and restore keep
  // this transformation from reaching later shapes.
  cairo_translate(cr, text.at.x, text.at.y);
  if (!text.upright) cairo_rotate(cr, -M_PI / 2);
  cairo_move_to(cr, -shift, 0);
  cairo_show_text(cr, text.text.c_str());
  cairo_restore(cr);
}

void draw_shapes(cairo_t* cr, const std::vector<Shape>& shapes) {
  for (const Shape& shape : shapes) {
    // The type held by the variant picks the draw() overload at compile time. Shapes are painted
    // in list order, so later ones cover earlier ones.
    std::visit([cr](const auto& s) { draw(cr, s); }, shape);
  }
}

// Draws every shape of DRAWING on SURFACE and finishes it.
void render(cairo_surface_t* surface, const Drawing& drawing) {
  // Cairo reports a failed creation through the status of the returned object, not through a null
  // pointer.
  check(cairo_surface_status(surface));
  const ContextPointer context(cairo_create(surface));
  cairo_t* cr = context.get();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  draw_shapes(cr, drawing.shapes);
  // Panels come after the drawing's own shapes and so lie on top of them.
  for (const Panel& panel : drawing.panels) draw_shapes(cr, panel.shapes);
  // A context keeps its first error and ignores later drawing calls, so one check here covers
  // every shape.
  check(cairo_status(cr));
  cairo_surface_flush(surface);
}

}  // namespace

std::string png_bytes(const Drawing& drawing) {
  // Refuses an oversized picture before any image memory is requested.
  if (drawing.width > largest_png_side || drawing.height > largest_png_side) {
    throw std::runtime_error("the picture is " + std::to_string(std::lround(drawing.height)) +
                             " pixels tall, more than the " +
                             std::to_string(static_cast<int>(largest_png_side)) +
                             " of a PNG: choose fewer panels (--orders, --by-unknown) or "
                             "write SVG or PDF");
  }
  // Sizes are rounded up so that a fractional edge is not cut off: 400.2 becomes 401 pixels. The
  // format has no alpha and starts black, so the shapes must paint their own background.
  const SurfacePointer surface(cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(drawing.width)),
      static_cast<int>(std::ceil(drawing.height))));
  render(surface.get(), drawing);
  std::string bytes;
  check(cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes));
  return bytes;
}

std::string pdf_bytes(const Drawing& drawing) {
  // Declared outside the block so that it outlives the surface, which writes into it through
  // append_bytes.
  std::string bytes;
  {
    const SurfacePointer surface(
        cairo_pdf_surface_create_for_stream(append_bytes, &bytes, drawing.width, drawing.height));
    check(cairo_surface_status(surface.get()));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   drawing.title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "qiro-plot");
    render(surface.get(), drawing);
    // Finishing writes out the rest of the document, so the status is checked once more before the
    // bytes are returned.
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()));
  }
  return bytes;
}

}  // namespace qiro::plot
