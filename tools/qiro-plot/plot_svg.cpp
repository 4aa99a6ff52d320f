// Writes a drawing as SVG: one element per shape, in the order drawn.
#include "plot_svg.hpp"

#include <array>
#include <cstdio>
#include <string_view>

namespace qiro::plot {
namespace {

// Replaces the characters that XML reserves, in a single pass, so the ampersand of an inserted
// entity is not escaped again. An apostrophe stays as it is, because attribute() puts its values
// in double quotes.
std::string xml_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Formats a coordinate or length with two decimals: 3.14159 gives 3.14. The decimal mark follows
// the C numeric locale and has to be a point, since point() separates x and y with a comma.
std::string pixels(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f", value);
  return text.data();
}

// The array holds exactly the # sign, six digits and the terminating null, so each component must
// lie in 0..255: 255, 128, 0 gives #ff8000.
std::string hex(Colour colour) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x", colour.red, colour.green,
                colour.blue);
  return text.data();
}

// The leading blank lets calls be chained straight after an element name. Values are escaped here,
// so callers pass them raw; NAME is written unchanged.
std::string attribute(std::string_view name, std::string_view value) {
  return std::string(" ").append(name).append("=\"").append(xml_escaped(value)).append("\"");
}

std::string point(Point p) { return pixels(p.x) + "," + pixels(p.y); }

// Draws all runs as one path. Each run starts with its own M, which lifts the pen and leaves a gap
// between runs. A run must hold at least one point, because front() is taken unconditionally.
std::string element(const Polyline& line) {
  std::string data;
  for (const std::vector<Point>& run : line.runs) {
    data += (data.empty() ? "M" : " M") + point(run.front());
    for (std::size_t k = 1; k < run.size(); ++k) data += " L" + point(run[k]);
    // A lone M paints nothing; the zero-length segment makes the round line cap show as a dot.
    if (run.size() == 1) data += " h0";
  }
  return "<path" + attribute("class", line.role) +
         (line.label.empty() ? "" : attribute("data-label", line.label)) +
         attribute("stroke", hex(line.colour)) + attribute("stroke-width", pixels(line.width)) +
         (line.dashed ? attribute("stroke-dasharray", "8 4") : "") +
         " stroke-linecap=\"round\" stroke-linejoin=\"round\" fill=\"none\"" +
         attribute("d", data) + "/>\n";
}

// The group carries the fill, which its markers inherit.
std::string element(const Markers& markers) {
  std::string svg = "<g" + attribute("class", markers.role) +
                    attribute("data-label", markers.label) +
                    attribute("fill", hex(markers.colour)) + ">\n";
  const double r = markers.radius;
  for (const Point& c : markers.centres) {
    if (markers.shape == MarkerShape::circle) {
      svg += "<circle" + attribute("cx", pixels(c.x)) + attribute("cy", pixels(c.y)) +
             attribute("r", pixels(r)) + "/>\n";
    } else {
      // A rect is placed by its top left corner: centre 10,20 with radius 3 gives x=7, y=17 and
      // side 6.
      svg += "<rect" + attribute("x", pixels(c.x - r)) + attribute("y", pixels(c.y - r)) +
             attribute("width", pixels(2 * r)) + attribute("height", pixels(2 * r)) + "/>\n";
    }
  }
  return svg + "</g>\n";
}

// An outline needs the explicit fill of none, since SVG fills shapes black by default.
std::string element(const Rectangle& rectangle) {
  return "<rect" + attribute("class", rectangle.role) +
         attribute("x", pixels(rectangle.corner.x)) +
         attribute("y", pixels(rectangle.corner.y)) +
         attribute("width", pixels(rectangle.width)) +
         attribute("height", pixels(rectangle.height)) +
         (rectangle.filled ? attribute("fill", hex(rectangle.colour))
                           : " fill=\"none\"" + attribute("stroke", hex(rectangle.colour))) +
         "/>\n";
}

// Size 12 and black are left out: the first is the font size set on the root element in
// svg_text(), the second the SVG default. Change the two 12s together.
std::string element(const Text& text) {
  constexpr std::array<std::string_view, 3> anchors = {"start", "middle", "end"};
  return "<text" + attribute("class", text.role) + attribute("x", pixels(text.at.x)) +
         attribute("y", pixels(text.at.y)) +
         attribute("text-anchor", anchors[static_cast<int>(text.anchor)]) +
         (text.size != 12 ? attribute("font-size", pixels(text.size)) : "") +
         (text.bold ? " font-weight=\"bold\"" : "") +
         (text.italic ? " font-style=\"italic\"" : "") +
         (text.colour.red || text.colour.green || text.colour.blue
              ? attribute("fill", hex(text.colour))
              : "") +
         (text.upright ? ""
                       : attribute("transform", "rotate(-90 " + pixels(text.at.x) + " " +
                                                    pixels(text.at.y) + ")")) +
         ">" + xml_escaped(text.text) + "</text>\n";
}

// Overload resolution picks the element() for the type held, so every alternative of Shape needs
// one. Later shapes paint over earlier ones.
std::string elements(const std::vector<Shape>& shapes) {
  std::string svg;
  for (const Shape& shape : shapes) {
    svg += std::visit([](const auto& s) { return element(s); }, shape);
  }
  return svg;
}

}  // namespace

// The viewBox repeats width and height, so one drawing unit is one pixel at natural size. The
// drawing's own shapes come first and therefore lie beneath the panels.
std::string svg_text(const Drawing& drawing) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
                    attribute("width", pixels(drawing.width)) +
                    attribute("height", pixels(drawing.height)) +
                    attribute("viewBox", "0 0 " + pixels(drawing.width) + " " +
                                             pixels(drawing.height)) +
                    " font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + xml_escaped(drawing.title) + "</title>\n";
  svg += elements(drawing.shapes);
  for (const Panel& panel : drawing.panels) {
    svg += "<g class=\"panel\"" + attribute("id", panel.id) + ">\n" + elements(panel.shapes) +
           "</g>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace qiro::plot
