// A picture as a list of shapes on a page: what the figure draws and every output format
// (SVG, PNG, PDF) renders, so that each format shows the same geometry. Page units are pixels
// of a PNG, points of a PDF and user units of an SVG; y grows downwards.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qiro::plot {

struct Colour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

struct Point {
  double x;
  double y;
};

// Connected runs of straight segments; a run of one point is drawn as a round dot of the
// stroke's width.
struct Polyline {
  std::string role;   // what it shows: "curve", "grid", "tick", "legend" ...
  std::string label;  // the curve's label, for a curve
  std::vector<std::vector<Point>> runs;
  Colour colour;
  double width;
  bool dashed = false;
};

enum class MarkerShape { circle, square };

// Filled markers of one size and colour, one at each centre.
struct Markers {
  std::string role;   // "node", "legend", "dot"
  std::string label;  // the label of the curve whose nodes they mark
  std::vector<Point> centres;
  MarkerShape shape;
  double radius;  // of the circle; half the side of the square
  Colour colour;
};

// An unfilled rectangle (a plot area's frame), or a filled one without outline.
struct Rectangle {
  std::string role;
  Point corner;  // top left
  double width;
  double height;
  Colour colour;
  bool filled = false;
};

enum class Anchor { start, middle, end };

// One line of text whose baseline starts at, is centred on or ends at AT.
struct Text {
  std::string role;  // "title", "x-tick", "y-tick", "legend" ...
  Point at;
  std::string text;  // UTF-8
  Anchor anchor = Anchor::start;
  double size = 12;
  bool bold = false;
  bool italic = false;
  bool upright = true;  // false: turned a quarter anticlockwise about AT
  Colour colour{0, 0, 0};
};

using Shape = std::variant<Polyline, Markers, Rectangle, Text>;

// The shapes of one panel, drawn in order.
struct Panel {
  std::string id;
  std::vector<Shape> shapes;
};

struct Drawing {
  double width;
  double height;
  std::string title;          // the document's title
  std::vector<Shape> shapes;  // of the page itself (background, headings), drawn first
  std::vector<Panel> panels;
};

}  // namespace qiro::plot
