// Draws the result tables of a report as an SVG picture: one panel per unknown function, one
// curve per printed derivative, each divided by its largest magnitude.
#include "plot_svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace qiro::plot {
namespace {

// Page geometry, in pixels.
constexpr double page_width = 1000;
constexpr double title_height = 70;
constexpr double panel_height = 300;
constexpr double plot_left = 90;
constexpr double plot_width = 570;
constexpr double plot_top_offset = 35;  // from the panel's top
constexpr double plot_height = 210;
constexpr double plot_inset = 8;        // keeps the extreme values off the frame's edges
constexpr double dot_radius = 3;        // a node printed between two gaps
constexpr double legend_left = 680;
constexpr double legend_line_height = 18;
constexpr int target_tick_count = 5;

constexpr std::array<std::string_view, 12> curve_colours = {
    "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
    "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#000000", "#aec7e8"};

// The colour of the curve of derivative ORDER: a fixed colour for the orders a report can
// print, beyond them hues a golden angle apart, so that neighbouring orders differ; those
// curves are dashed as well (curve_dashes), to tell them from the fixed colours.
std::string curve_colour(int order) {
  if (order < static_cast<int>(curve_colours.size())) return std::string(curve_colours[order]);
  const double hue = std::fmod(order * 137.50776405003785, 360.0) / 60;
  const double chroma = 0.6;  // of a colour of lightness 0.45 and saturation 0.67
  const double least = 0.15;  // the smallest of the three components
  const double second = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1));
  const int sector = static_cast<int>(hue);
  const double rgb[6][3] = {{chroma, second, 0}, {second, chroma, 0}, {0, chroma, second},
                            {0, second, chroma}, {second, 0, chroma}, {chroma, 0, second}};
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x",
                static_cast<int>(255 * (rgb[sector][0] + least) + 0.5),
                static_cast<int>(255 * (rgb[sector][1] + least) + 0.5),
                static_cast<int>(255 * (rgb[sector][2] + least) + 0.5));
  return text.data();
}

// The dash attribute of the curve of derivative ORDER: none for the fixed colours.
std::string curve_dashes(int order) {
  return order < static_cast<int>(curve_colours.size()) ? "" : " stroke-dasharray=\"8 4\"";
}

struct Range {
  double lo;
  double hi;
};

// Where a panel's plot area lies on the page and which data ranges it shows.
struct Frame {
  double left;
  double top;
  Range x;
  Range y;
};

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

std::string pixels(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f", value);
  return text.data();
}

// The position of VALUE in RANGE as a fraction 0..1; halves keep the difference finite for
// ranges up to the whole span of doubles.
double fraction_of(double value, Range range) {
  return (value / 2 - range.lo / 2) / (range.hi / 2 - range.lo / 2);
}

double page_x(const Frame& frame, double x) {
  return frame.left + plot_width * fraction_of(x, frame.x);
}

double page_y(const Frame& frame, double y) {
  return frame.top + plot_inset + (plot_height - 2 * plot_inset) * (1 - fraction_of(y, frame.y));
}

// The magnitude of the largest printed value of COLUMN, with its printed digits; none when no
// value is printed or every printed value is zero. The curve is drawn as value / divisor, so it
// lies within -1..1 whatever the size of its values.
std::optional<PrintedReal> divisor_of(const DerivativeColumn& column) {
  std::optional<PrintedReal> divisor;
  for (const PrintedField& value : column.values) {
    if (value && std::abs(value->value) > (divisor ? divisor->value : 0.0)) {
      divisor = PrintedReal{std::abs(value->value),
                            value->text.starts_with('-') ? value->text.substr(1) : value->text};
    }
  }
  return divisor;
}

double divided(double value, const std::optional<PrintedReal>& divisor) {
  return divisor ? value / divisor->value : value;
}

// The abscissae of nodes 0..N. From a report: equally spaced from the printed x of node 0 to
// that of node N, because the printed x of the nodes between carry five digits only (neighbours
// can print alike); where an end is not printed as a number, each node's own printed x. From a
// CSV: each node's own x, in full precision.
std::vector<std::optional<double>> abscissae(const UnknownTable& table, int n, Source source) {
  std::vector<std::optional<double>> xs(table.x.size());
  const PrintedField& first = table.x.front();
  const PrintedField& last = table.x.back();
  for (std::size_t l = 0; l < xs.size(); ++l) {
    if (source == Source::report && first && last && n > 0) {
      const double half_span = last->value / 2 - first->value / 2;
      xs[l] = first->value + 2 * (half_span * static_cast<double>(l) / n);
    } else if (table.x[l]) {
      xs[l] = table.x[l]->value;
    }
  }
  return xs;
}

// A range that can be drawn: a single value is widened to either side.
Range widened(Range range) {
  if (range.lo < range.hi) return range;
  const double margin = range.lo != 0 ? std::abs(range.lo) / 2 : 1;
  return {range.lo - margin, range.hi + margin};
}

// The range of all node abscissae of the report.
Range x_range(const Report& report) {
  std::optional<Range> range;
  for (const UnknownTable& table : report.tables) {
    for (const std::optional<double>& x : abscissae(table, report.n, report.source)) {
      if (!x) continue;
      range = range ? Range{std::min(range->lo, *x), std::max(range->hi, *x)} : Range{*x, *x};
    }
  }
  return widened(range.value_or(Range{0, 1}));
}

// A tick spacing of 1, 2 or 5 times a power of ten, near a fifth of HALF_SPAN·2.
double tick_step(double half_span) {
  const double rough = half_span * 2 / target_tick_count;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double multiple : {1.0, 2.0, 5.0}) {
    if (multiple * power >= rough) return multiple * power;
  }
  return 10 * power;
}

// The multiples of the tick step that lie in RANGE.
std::vector<double> ticks(Range range) {
  const double step = tick_step(range.hi / 2 - range.lo / 2);
  const double first = std::ceil(range.lo / step);
  std::vector<double> values;
  for (int i = 0; i <= 4 * target_tick_count; ++i) {
    const double k = first + i;
    if (k * step > range.hi) break;
    values.push_back(k == 0 ? 0.0 : k * step);
  }
  return values;
}

// A tick number with the digits that tell neighbouring ticks of RANGE apart.
std::string tick_text(double value, Range range) {
  const double step = tick_step(range.hi / 2 - range.lo / 2);
  const double largest = std::max(std::abs(range.lo), std::abs(range.hi));
  const int digits =
      std::clamp(static_cast<int>(std::ceil(std::log10(largest / step))) + 1, 1, 17);
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%.*g", digits, value);
  return text.data();
}

// The range of the drawn values of every curve of TABLE, extended to whole tick steps.
Range y_range(const UnknownTable& table) {
  std::optional<Range> range;
  for (const DerivativeColumn& column : table.columns) {
    const std::optional<PrintedReal> divisor = divisor_of(column);
    for (const PrintedField& value : column.values) {
      if (!value) continue;
      const double y = divided(value->value, divisor);
      range = range ? Range{std::min(range->lo, y), std::max(range->hi, y)} : Range{y, y};
    }
  }
  const Range drawn = widened(range.value_or(Range{-1, 1}));
  const double step = tick_step(drawn.hi / 2 - drawn.lo / 2);
  return {std::floor(drawn.lo / step) * step, std::ceil(drawn.hi / step) * step};
}

std::string text_element(double x, double y, std::string_view anchor, std::string_view text,
                         std::string_view extra = "") {
  return "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\"" + std::string(extra) + ">" + xml_escaped(text) +
         "</text>\n";
}

std::string line_element(double x1, double y1, double x2, double y2, std::string_view stroke) {
  return "<line x1=\"" + pixels(x1) + "\" y1=\"" + pixels(y1) + "\" x2=\"" + pixels(x2) +
         "\" y2=\"" + pixels(y2) + "\" stroke=\"" + std::string(stroke) + "\"/>\n";
}

// The frame of the plot area, grid lines, ticks with their numbers and the axis names.
std::string axes(const Frame& frame) {
  const double right = frame.left + plot_width;
  const double bottom = frame.top + plot_height;
  std::string svg;
  for (const double x : ticks(frame.x)) {
    const double px = page_x(frame, x);
    svg += line_element(px, frame.top, px, bottom, "#e0e0e0");
    svg += line_element(px, bottom, px, bottom + 5, "#000000");
    svg += text_element(px, bottom + 18, "middle", tick_text(x, frame.x));
  }
  for (const double y : ticks(frame.y)) {
    const double py = page_y(frame, y);
    svg += line_element(frame.left, py, right, py, "#e0e0e0");
    svg += line_element(frame.left - 5, py, frame.left, py, "#000000");
    svg += text_element(frame.left - 8, py + 4, "end", tick_text(y, frame.y));
  }
  svg += "<rect x=\"" + pixels(frame.left) + "\" y=\"" + pixels(frame.top) + "\" width=\"" +
         pixels(plot_width) + "\" height=\"" + pixels(plot_height) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  svg += text_element(frame.left + plot_width / 2, bottom + 38, "middle", "x");
  svg += text_element(frame.left - 60, frame.top + plot_height / 2, "middle",
                      "value ÷ divisor",
                      " transform=\"rotate(-90 " + pixels(frame.left - 60) + " " +
                          pixels(frame.top + plot_height / 2) + ")\"");
  return svg;
}

// The page points of one curve, one run for every stretch of nodes whose x and value are
// printed numbers.
std::vector<std::vector<std::string>> curve_runs(const std::vector<std::optional<double>>& xs,
                                                 const DerivativeColumn& column,
                                                 const Frame& frame) {
  const std::optional<PrintedReal> divisor = divisor_of(column);
  std::vector<std::vector<std::string>> runs(1);
  for (std::size_t l = 0; l < xs.size(); ++l) {
    if (xs[l] && column.values[l]) {
      const double y = divided(column.values[l]->value, divisor);
      runs.back().push_back(pixels(page_x(frame, *xs[l])) + "," + pixels(page_y(frame, y)));
    } else if (!runs.back().empty()) {
      runs.emplace_back();
    }
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

// The path of one curve, a subpath per run; a run of one node is a dot ("h0" with round caps)
// and gets a circle as well, so that it is seen.
std::string curve(const std::vector<std::optional<double>>& xs, const DerivativeColumn& column,
                  const Frame& frame) {
  const std::string colour = curve_colour(column.order);
  std::string data;
  std::string dots;
  for (const std::vector<std::string>& run : curve_runs(xs, column, frame)) {
    data += (data.empty() ? "M" : " M") + run.front();
    for (std::size_t k = 1; k < run.size(); ++k) data += " L" + run[k];
    if (run.size() > 1) continue;
    data += " h0";
    const std::size_t comma = run.front().find(',');
    dots += "<circle cx=\"" + run.front().substr(0, comma) + "\" cy=\"" +
            run.front().substr(comma + 1) + "\" r=\"" + pixels(dot_radius) + "\" fill=\"" +
            colour + "\"/>\n";
  }
  return "<path class=\"curve\" data-label=\"" + xml_escaped(column.label) + "\" stroke=\"" +
         colour + "\"" + curve_dashes(column.order) +
         " stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "fill=\"none\" d=\"" +
         data + "\"/>\n" + dots;
}

std::size_t unprinted_count(const DerivativeColumn& column) {
  return static_cast<std::size_t>(
      std::count_if(column.values.begin(), column.values.end(),
                    [](const PrintedField& value) { return !value.has_value(); }));
}

// The legend text of a curve: its label, its divisor and how many nodes are left out.
std::string legend_text(const DerivativeColumn& column, Source source) {
  const std::optional<PrintedReal> divisor = divisor_of(column);
  std::string text = column.label + "   ÷ " + (divisor ? divisor->text : "1");
  const std::size_t missing = unprinted_count(column);
  if (missing > 0) {
    text += ", " + std::to_string(missing) +
            (source == Source::report ? " not printed" : " not finite");
  }
  return text;
}

std::string legend(const UnknownTable& table, Source source, double top) {
  std::string svg = text_element(legend_left, top, "start", "curve = value ÷ divisor",
                                 " font-style=\"italic\"");
  for (std::size_t k = 0; k < table.columns.size(); ++k) {
    const double y = top + legend_line_height * static_cast<double>(k + 1);
    svg += "<line x1=\"" + pixels(legend_left) + "\" y1=\"" + pixels(y - 4) + "\" x2=\"" +
           pixels(legend_left + 24) + "\" y2=\"" + pixels(y - 4) + "\" stroke=\"" +
           curve_colour(table.columns[k].order) + "\"" + curve_dashes(table.columns[k].order) +
           " stroke-width=\"2\"/>\n";
    svg += text_element(legend_left + 30, y, "start", legend_text(table.columns[k], source));
  }
  return svg;
}

// The height of the panel of TABLE: room for the plot area, and for the legend when it is
// longer (a CSV can hold many orders).
double panel_height_of(const UnknownTable& table) {
  const double legend_bottom =
      plot_top_offset + 4 + legend_line_height * static_cast<double>(table.columns.size() + 2);
  return std::max(panel_height, legend_bottom);
}

std::string panel(const UnknownTable& table, const Report& report, Range x, double top) {
  const Frame frame{plot_left, top + plot_top_offset, x, y_range(table)};
  std::string svg = "<g class=\"panel\" id=\"unknown-" + std::to_string(table.unknown) + "\">\n";
  svg += text_element(plot_left, top + 20, "start",
                      "Unknown function " + std::to_string(table.unknown),
                      " font-weight=\"bold\"");
  svg += axes(frame);
  const std::vector<std::optional<double>> xs = abscissae(table, report.n, report.source);
  for (const DerivativeColumn& column : table.columns) svg += curve(xs, column, frame);
  svg += legend(table, report.source, frame.top + 4);
  return svg + "</g>\n";
}

std::string printed_or_unknown(const PrintedField& field) { return field ? field->text : "?"; }

std::string title(const Report& report) {
  const UnknownTable& first = report.tables.front();
  const bool printed = report.source == Source::report;
  const std::string heading = "qiro solution: N = " + std::to_string(report.n) +
                              (printed ? ", MDL = " + report.mdl : "") + ", [A, B] = [" +
                              printed_or_unknown(first.x.front()) + ", " +
                              printed_or_unknown(first.x.back()) + "]" +
                              (printed ? "" : ", every derivative in full precision");
  return "<title>" + xml_escaped(heading) + "</title>\n" +
         text_element(page_width / 2, 28, "middle", heading,
                      " font-size=\"18\" font-weight=\"bold\"") +
         text_element(page_width / 2, 52, "middle",
                      std::string("Each curve is divided by its largest magnitude (the divisor in "
                                  "the legend). Gaps: values ") +
                          (printed ? "printed as asterisks or not finite." : "not finite."));
}

}  // namespace

std::string write_svg(const Report& report) {
  double height = title_height;
  for (const UnknownTable& table : report.tables) height += panel_height_of(table);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + pixels(page_width) +
                    "\" height=\"" + pixels(height) + "\" viewBox=\"0 0 " + pixels(page_width) +
                    " " + pixels(height) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += title(report);
  const Range x = x_range(report);
  double top = title_height;
  for (const UnknownTable& table : report.tables) {
    svg += panel(table, report, x, top);
    top += panel_height_of(table);
  }
  return svg + "</svg>\n";
}

}  // namespace qiro::plot
