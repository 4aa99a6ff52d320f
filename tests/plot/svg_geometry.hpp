// The geometry of a picture read back from its SVG text, for the tests of what qiro-plot
// draws: per panel the plot area, the ticks with the numbers printed at them, the curves with
// their points and the markers with their centres, all in page units.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "plot/xml_check.hpp"

namespace qiro::plot::testing {

struct PagePoint {
  double x;
  double y;
};

struct Tick {
  double page;   // the page x of an x tick, the page y of a y tick
  double value;  // the number printed at it
};

struct MarkerSet {
  std::string role;  // "node", "dot", "legend"
  std::string label;
  std::string fill;  // "#rrggbb"
  std::string shape; // "circle" or "rect"
  std::vector<PagePoint> centres;
};

struct CurveShape {
  std::string label;
  std::string stroke;
  std::vector<std::vector<PagePoint>> runs;
};

struct PanelShape {
  std::string id;
  double left = 0, top = 0, width = 0, height = 0;  // the plot area's frame
  std::vector<Tick> x_ticks;
  std::vector<Tick> y_ticks;
  std::vector<CurveShape> curves;
  std::vector<MarkerSet> markers;
  std::vector<std::string> texts;  // every text of the panel, in order

  const CurveShape* curve(const std::string& label) const {
    for (const CurveShape& c : curves) {
      if (c.label == label) return &c;
    }
    return nullptr;
  }
  const MarkerSet* nodes(const std::string& label) const {
    for (const MarkerSet& m : markers) {
      if (m.role == "node" && m.label == label) return &m;
    }
    return nullptr;
  }
};

struct PictureShape {
  double width = 0;
  double height = 0;
  std::string title;
  std::vector<std::string> page_texts;
  std::vector<PanelShape> panels;

  const PanelShape* panel(const std::string& id) const {
    for (const PanelShape& p : panels) {
      if (p.id == id) return &p;
    }
    return nullptr;
  }
};

inline double number_attribute(const XmlElement& element, const char* name) {
  return std::stod(element.attributes.at(name));
}

// The runs of a path's data "M x,y L x,y ... M x,y h0".
inline std::vector<std::vector<PagePoint>> runs_of(const std::string& data) {
  std::vector<std::vector<PagePoint>> runs;
  const char* p = data.c_str();
  while (*p) {
    if (*p == 'M') runs.emplace_back();
    if (*p == 'M' || *p == 'L') {
      char* end = nullptr;
      const double x = std::strtod(p + 1, &end);
      const double y = std::strtod(end + 1, &end);
      runs.back().push_back({x, y});
      p = end;
    } else {
      ++p;
    }
  }
  return runs;
}

// The text of each <text> element of SVG in document order.
inline std::vector<std::string> texts_of(const std::string& svg) {
  std::vector<std::string> texts;
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::size_t start = svg.find('>', at) + 1;
    texts.push_back(svg.substr(start, svg.find("</text>", start) - start));
  }
  return texts;
}

// Reads the picture back from SVG; throws std::runtime_error when it is not well-formed XML.
inline PictureShape read_picture(const std::string& svg) {
  const std::vector<XmlElement> elements = XmlReader(svg).read();
  const std::vector<std::string> texts = texts_of(svg);
  PictureShape picture;
  picture.width = number_attribute(elements.front(), "width");
  picture.height = number_attribute(elements.front(), "height");
  const std::size_t title = svg.find("<title>") + 7;
  picture.title = svg.substr(title, svg.find("</title>") - title);
  std::size_t text = 0;
  PanelShape* panel = nullptr;
  MarkerSet* markers = nullptr;
  std::vector<double> x_marks, y_marks;
  std::vector<std::string> x_numbers, y_numbers;
  const auto close_ticks = [&] {
    if (!panel) return;
    for (std::size_t k = 0; k < x_marks.size(); ++k) {
      panel->x_ticks.push_back({x_marks[k], std::stod(x_numbers.at(k))});
    }
    for (std::size_t k = 0; k < y_marks.size(); ++k) {
      panel->y_ticks.push_back({y_marks[k], std::stod(y_numbers.at(k))});
    }
    x_marks.clear(), y_marks.clear(), x_numbers.clear(), y_numbers.clear();
  };
  for (const XmlElement& e : elements) {
    const auto cls = e.attributes.find("class");
    const std::string role = cls == e.attributes.end() ? "" : cls->second;
    if (e.name == "g" && role == "panel") {
      close_ticks();
      panel = &picture.panels.emplace_back();
      panel->id = e.attributes.at("id");
      markers = nullptr;
    } else if (e.name == "g") {
      markers = &panel->markers.emplace_back(
          MarkerSet{role, e.attributes.at("data-label"), e.attributes.at("fill"), "", {}});
    } else if ((e.name == "circle" || (e.name == "rect" && role.empty())) && markers) {
      markers->shape = e.name;
      markers->centres.push_back(
          e.name == "circle"
              ? PagePoint{number_attribute(e, "cx"), number_attribute(e, "cy")}
              : PagePoint{number_attribute(e, "x") + number_attribute(e, "width") / 2,
                          number_attribute(e, "y") + number_attribute(e, "height") / 2});
    } else if (e.name == "rect" && role == "frame") {
      panel->left = number_attribute(e, "x");
      panel->top = number_attribute(e, "y");
      panel->width = number_attribute(e, "width");
      panel->height = number_attribute(e, "height");
    } else if (e.name == "path" && role == "curve") {
      panel->curves.push_back(
          {e.attributes.at("data-label"), e.attributes.at("stroke"), runs_of(e.attributes.at("d"))});
    } else if (e.name == "path" && (role == "x-tick" || role == "y-tick")) {
      const PagePoint start = runs_of(e.attributes.at("d")).front().front();
      (role == "x-tick" ? x_marks : y_marks).push_back(role == "x-tick" ? start.x : start.y);
    } else if (e.name == "text") {
      const std::string& content = texts.at(text++);
      if (role == "x-tick") x_numbers.push_back(content);
      if (role == "y-tick") y_numbers.push_back(content);
      (panel ? panel->texts : picture.page_texts).push_back(content);
    }
  }
  close_ticks();
  return picture;
}

// The value at page coordinate PAGE of an axis with TICKS: linear between the first and the
// last tick, or linear in the decimal logarithm on a logarithmic axis.
inline double value_at(double page, const std::vector<Tick>& ticks, bool log) {
  const Tick& a = ticks.front();
  const Tick& b = ticks.back();
  const double va = log ? std::log10(a.value) : a.value;
  const double vb = log ? std::log10(b.value) : b.value;
  const double v = va + (page - a.page) * (vb - va) / (b.page - a.page);
  return log ? std::pow(10.0, v) : v;
}

// The change of value per page unit of an axis with TICKS (linear).
inline double value_per_page_unit(const std::vector<Tick>& ticks) {
  return std::abs((ticks.back().value - ticks.front().value) /
                  (ticks.back().page - ticks.front().page));
}

}  // namespace qiro::plot::testing
