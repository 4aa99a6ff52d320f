// Lays out the picture of a solution: plans the panels and their curves from the tables, then
// places each panel on the page with its axes, curves, markers and legend.
#include "plot_figure.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace qiro::plot {
namespace {

// Page geometry, in pixels.
constexpr double page_width = 1000;
constexpr double title_height = 76;
constexpr double panel_height = 270;
constexpr double plot_left = 90;
constexpr double plot_width = 570;
constexpr double plot_top_offset = 35;  // from the panel's top
constexpr double plot_height = 190;
constexpr double plot_inset = 8;        // keeps the extreme values off the frame's edges
constexpr double marker_radius = 3;
constexpr double legend_left = 680;
constexpr double legend_line_height = 18;
constexpr int target_tick_count = 5;
constexpr int most_log_ticks = 8;

// Two abscissae within this share of the interval's length are the same node.
constexpr double shared_node_tolerance = 1e-9;

constexpr Colour black{0, 0, 0};
constexpr Colour white{255, 255, 255};
constexpr Colour grid_grey{224, 224, 224};
constexpr Colour note_grey{85, 85, 85};

constexpr std::array<Colour, 12> curve_colours = {{{0x1f, 0x77, 0xb4},
                                                   {0xd6, 0x27, 0x28},
                                                   {0x2c, 0xa0, 0x2c},
                                                   {0xff, 0x7f, 0x0e},
                                                   {0x94, 0x67, 0xbd},
                                                   {0x8c, 0x56, 0x4b},
                                                   {0xe3, 0x77, 0xc2},
                                                   {0x7f, 0x7f, 0x7f},
                                                   {0xbc, 0xbd, 0x22},
                                                   {0x17, 0xbe, 0xcf},
                                                   {0x00, 0x00, 0x00},
                                                   {0xae, 0xc7, 0xe8}}};

// The colour of the curve of derivative ORDER: a fixed colour for the orders a report can
// print, beyond them hues a golden angle apart, so that neighbouring orders differ; those
// curves are dashed as well, to tell them from the fixed colours.
Colour curve_colour(int order) {
  if (order < static_cast<int>(curve_colours.size())) return curve_colours[order];
  const double hue = std::fmod(order * 137.50776405003785, 360.0) / 60;
  const double chroma = 0.6;  // of a colour of lightness 0.45 and saturation 0.67
  const double least = 0.15;  // the smallest of the three components
  const double second = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1));
  const int sector = static_cast<int>(hue);
  const double rgb[6][3] = {{chroma, second, 0}, {second, chroma, 0}, {0, chroma, second},
                            {0, second, chroma}, {second, 0, chroma}, {chroma, 0, second}};
  const auto component = [&](int k) {
    return static_cast<std::uint8_t>(255 * (rgb[sector][k] + least) + 0.5);
  };
  return {component(0), component(1), component(2)};
}

bool dashed_order(int order) { return order >= static_cast<int>(curve_colours.size()); }

// The shade of COLOUR in which a compared solution is drawn.
Colour darker(Colour colour) {
  const auto shade = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 11 / 20); };
  return {shade(colour.red), shade(colour.green), shade(colour.blue)};
}

// A number with five significant digits, for legends and titles.
std::string short_number(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.5g", value);
  return text.data();
}

using Values = std::vector<std::optional<double>>;

// One curve before it is placed on the page.
struct Series {
  std::string label;
  Values x;
  Values y;
  Colour colour;
  bool dashed;
  MarkerShape shape;
  std::vector<std::string> notes;  // the legend's second line, parts joined by commas
};

struct PanelPlan {
  std::string id;
  std::string heading;
  std::string y_name;
  std::vector<Series> series;
};

// The abscissae of nodes 0..N. From a report: equally spaced from the printed x of node 0 to
// that of node N, because the printed x of the nodes between carry five digits only (neighbours
// can print alike); where an end is not printed as a number, each node's own printed x. From a
// CSV: each node's own x, in full precision.
Values abscissae(const UnknownTable& table, int n, Source source) {
  Values xs(table.x.size());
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

Values values_of(const DerivativeColumn& column) {
  Values values;
  for (const PrintedField& value : column.values) {
    values.push_back(value ? std::optional<double>(value->value) : std::nullopt);
  }
  return values;
}

// The largest magnitude of VALUES; none when none is a number other than zero.
std::optional<double> largest_magnitude(const Values& values) {
  std::optional<double> largest;
  for (const std::optional<double>& value : values) {
    if (value && std::abs(*value) > largest.value_or(0.0)) largest = std::abs(*value);
  }
  return largest;
}

void divide(Values& values, const std::optional<double>& divisor) {
  if (!divisor) return;
  for (std::optional<double>& value : values) {
    if (value) *value /= *divisor;
  }
}

std::size_t count_missing(const Values& values) {
  return static_cast<std::size_t>(std::count(values.begin(), values.end(), std::nullopt));
}

// Adds to SERIES the note of how many of its nodes are left out: MISSING gaps of the file, and
// values <= 0 on a logarithmic axis.
void note_left_out(Series& series, std::size_t missing, std::string_view why,
                   const PlotOptions& options) {
  if (missing > 0) series.notes.push_back(std::to_string(missing) + " " + std::string(why));
  std::size_t not_positive = 0;
  for (std::size_t l = 0; l < series.x.size(); ++l) {
    if (!series.x[l] || !series.y[l]) continue;
    if ((options.log_x && *series.x[l] <= 0) || (options.log_y && *series.y[l] <= 0)) {
      ++not_positive;
    }
  }
  if (not_positive > 0) {
    series.notes.push_back(std::to_string(not_positive) + " \u2264 0 left out (log axis)");
  }
}

const UnknownTable* table_of(const Report& report, int unknown) {
  for (const UnknownTable& table : report.tables) {
    if (table.unknown == unknown) return &table;
  }
  return nullptr;
}

const DerivativeColumn* column_of(const UnknownTable& table, int order) {
  for (const DerivativeColumn& column : table.columns) {
    if (column.order == order) return &column;
  }
  return nullptr;
}

// The columns of TABLE that OPTIONS choose.
std::vector<const DerivativeColumn*> chosen_columns(const UnknownTable& table,
                                                    const PlotOptions& options) {
  std::vector<const DerivativeColumn*> columns;
  for (const DerivativeColumn& column : table.columns) {
    if (options.orders.empty() ||
        std::find(options.orders.begin(), options.orders.end(), column.order) !=
            options.orders.end()) {
      columns.push_back(&column);
    }
  }
  return columns;
}

// One drawn curve: the solution's or a compared solution's column of a table.
struct CurveSource {
  const Report* report;
  const UnknownTable* table;
  const DerivativeColumn* column;
};

// The curve of SOURCE, divided by DIVISOR.
Series series_of(const CurveSource& source, const std::optional<double>& divisor,
                 const PlotOptions& options) {
  const int order = source.column->order;
  Series series{source.column->label,
                abscissae(*source.table, source.report->n, source.report->source),
                values_of(*source.column),
                curve_colour(order),
                dashed_order(order),
                MarkerShape::circle,
                {}};
  divide(series.y, divisor);
  if (divisor) series.notes.push_back("\u00f7 " + short_number(*divisor));
  note_left_out(series, count_missing(series.y),
                source.report->source == Source::report ? "not printed" : "not finite", options);
  return series;
}

// The values of OTHER at the nodes of X: at each node, the value of the node of OTHER within
// TOLERANCE of it, if any.
Values at_shared_nodes(const Values& x, const Series& other, double tolerance) {
  std::vector<std::pair<double, double>> nodes;
  for (std::size_t m = 0; m < other.x.size(); ++m) {
    if (other.x[m] && other.y[m]) nodes.emplace_back(*other.x[m], *other.y[m]);
  }
  std::sort(nodes.begin(), nodes.end());
  Values values(x.size());
  for (std::size_t l = 0; l < x.size(); ++l) {
    if (!x[l]) continue;
    const auto found = std::lower_bound(nodes.begin(), nodes.end(),
                                        std::pair{*x[l] - tolerance, -HUGE_VAL});
    if (found != nodes.end() && found->first <= *x[l] + tolerance) values[l] = found->second;
  }
  return values;
}

// The difference SOLUTION less COMPARED at the nodes they share, its magnitude for a
// logarithmic y axis.
Series difference_of(const Series& solution, const Series& compared, const std::string& name,
                     const PlotOptions& options) {
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  for (const std::optional<double>& x : solution.x) {
    if (!x) continue;
    lo = std::min(lo, *x);
    hi = std::max(hi, *x);
  }
  const double tolerance = shared_node_tolerance * (hi > lo ? hi / 2 - lo / 2 : 0.5) * 2;
  const Values other = at_shared_nodes(solution.x, compared, tolerance);
  Series series{solution.label + " \u2212 " + name, {}, {}, solution.colour, solution.dashed,
                MarkerShape::circle, {}};
  for (std::size_t l = 0; l < solution.x.size(); ++l) {
    if (!other[l]) continue;
    series.x.push_back(solution.x[l]);
    std::optional<double> difference;
    if (solution.y[l]) difference = *solution.y[l] - *other[l];
    if (difference && options.log_y) difference = std::abs(*difference);
    series.y.push_back(difference);
  }
  if (series.x.empty()) {
    series.notes.push_back("no node shared with " + name);
  } else if (const std::optional<double> largest = largest_magnitude(series.y)) {
    series.notes.push_back("largest |difference| " + short_number(*largest));
  } else {
    series.notes.push_back("no difference");
  }
  note_left_out(series, 0, "", options);
  return series;
}

std::string y_name(bool difference, const PlotOptions& options) {
  std::string name = !difference ? "value" : options.log_y ? "|difference|" : "difference";
  return options.normalise ? name + " \u00f7 divisor" : name;
}

// The panels of one group of curves of TABLE (a column, or the chosen columns of the table):
// the panel of their values and, with a comparison, the panel of the differences.
std::vector<PanelPlan> plan_group(const Report& report, const UnknownTable& table,
                                  const std::vector<const DerivativeColumn*>& columns,
                                  const PlotOptions& options,
                                  const std::optional<Comparison>& compare) {
  const std::string unknown = std::to_string(table.unknown);
  std::string id = "unknown-" + unknown;
  std::string heading = "Unknown function " + unknown;
  if (!options.by_unknown) {
    id += "-order-" + std::to_string(columns.front()->order);
    heading += ": " + columns.front()->label;
  }
  PanelPlan values{id, heading, y_name(false, options), {}};
  PanelPlan differences{id + "-difference", heading + ", solution \u2212 " +
                        (compare ? compare->name : ""), y_name(true, options), {}};
  for (const DerivativeColumn* column : columns) {
    const std::optional<double> divisor =
        options.normalise ? largest_magnitude(values_of(*column)) : std::nullopt;
    values.series.push_back(series_of({&report, &table, column}, divisor, options));
    const UnknownTable* other_table = compare ? table_of(*compare->report, table.unknown) : nullptr;
    const DerivativeColumn* other = other_table ? column_of(*other_table, column->order) : nullptr;
    if (!other) continue;
    Series compared = series_of({compare->report, other_table, other}, divisor, options);
    compared.label += ", " + compare->name;
    compared.colour = darker(compared.colour);
    compared.dashed = true;
    compared.shape = MarkerShape::square;
    differences.series.push_back(
        difference_of(values.series.back(), compared, compare->name, options));
    values.series.push_back(std::move(compared));
  }
  std::vector<PanelPlan> plans{std::move(values)};
  if (!differences.series.empty()) plans.push_back(std::move(differences));
  return plans;
}

std::vector<PanelPlan> plan_panels(const Report& report, const PlotOptions& options,
                                   const std::optional<Comparison>& compare) {
  std::vector<PanelPlan> plans;
  for (const UnknownTable& table : report.tables) {
    const std::vector<const DerivativeColumn*> columns = chosen_columns(table, options);
    std::vector<std::vector<const DerivativeColumn*>> groups;
    if (options.by_unknown && !columns.empty()) groups.push_back(columns);
    if (!options.by_unknown) {
      for (const DerivativeColumn* column : columns) groups.push_back({column});
    }
    for (const auto& group : groups) {
      for (PanelPlan& plan : plan_group(report, table, group, options, compare)) {
        plans.push_back(std::move(plan));
      }
    }
  }
  if (plans.empty()) throw ReportError("no unknown has a derivative of the orders asked for");
  const bool compared = std::any_of(plans.begin(), plans.end(), [](const PanelPlan& plan) {
    return plan.id.ends_with("-difference");
  });
  if (compare && !compared) {
    throw ReportError(quoted(compare->name) + " holds none of the derivatives drawn");
  }
  return plans;
}

// An axis: the range it shows, in its coordinate (the value, or its decimal logarithm).
struct Axis {
  double lo;
  double hi;
  bool log;
};

bool drawable(double value, bool log) { return !log || value > 0; }

double coordinate(double value, bool log) { return log ? std::log10(value) : value; }

// A range that can be drawn: a single value is widened to either side.
Axis widened(Axis axis) {
  if (axis.lo < axis.hi) return axis;
  const double margin = axis.log ? 1 : axis.lo != 0 ? std::abs(axis.lo) / 2 : 1;
  return {axis.lo - margin, axis.hi + margin, axis.log};
}

// A tick spacing of 1, 2 or 5 times a power of ten, near a fifth of HALF_SPAN·2; at most the
// largest double.
double tick_step(double half_span) {
  const double rough = half_span / (target_tick_count / 2.0);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (multiple * power >= rough) return std::min(multiple * power, DBL_MAX);
  }
  return DBL_MAX;
}

// VALUE rounded down (or UP) to a multiple of STEP, or VALUE itself where that multiple lies
// beyond the range of doubles.
double to_whole_step(double value, double step, bool up) {
  const double whole = (up ? std::ceil(value / step) : std::floor(value / step)) * step;
  return std::isfinite(whole) ? whole : value;
}

// The axis over the drawable values of SERIES (their x, or their y): on a linear axis the range
// of the values, for y extended to whole tick steps; on a logarithmic axis whole decades.
Axis axis_of(const std::vector<const Series*>& series, bool of_y, bool log) {
  std::optional<Axis> range;
  for (const Series* s : series) {
    for (std::size_t l = 0; l < s->x.size(); ++l) {
      const std::optional<double>& value = of_y ? s->y[l] : s->x[l];
      if (!value || !drawable(*value, log)) continue;
      const double c = coordinate(*value, log);
      range = range ? Axis{std::min(range->lo, c), std::max(range->hi, c), log} : Axis{c, c, log};
    }
  }
  if (log) {
    const Axis decades = range ? Axis{std::floor(range->lo), std::ceil(range->hi), true}
                               : Axis{0, 1, true};
    return widened(decades);
  }
  const Axis drawn = widened(range.value_or(Axis{of_y ? -1.0 : 0.0, 1, false}));
  if (!of_y) return drawn;
  const double step = tick_step(drawn.hi / 2 - drawn.lo / 2);
  return {to_whole_step(drawn.lo, step, false), to_whole_step(drawn.hi, step, true),
          false};
}

// The coordinates of the ticks of AXIS: multiples of the tick step, or whole decades (every
// one, or every second, third, ... at a multiple of that stride).
std::vector<double> ticks(const Axis& axis) {
  std::vector<double> values;
  if (axis.log) {
    const double stride =
        std::max(1.0, std::ceil((axis.hi - axis.lo) / most_log_ticks));
    for (double k = std::ceil(axis.lo / stride) * stride; k <= axis.hi; k += stride) {
      values.push_back(k);
    }
    return values;
  }
  const double step = tick_step(axis.hi / 2 - axis.lo / 2);
  const double first = std::ceil(axis.lo / step);
  for (int i = 0; i <= 4 * target_tick_count; ++i) {
    const double k = first + i;
    if (k * step > axis.hi) break;
    values.push_back(k == 0 ? 0.0 : k * step);
  }
  return values;
}

// A tick number: on a linear axis with the digits that tell neighbouring ticks apart; on a
// logarithmic axis the decade 10^K as 0.001 .. 1000, or 1e-05, 1e+06 beyond.
std::string tick_text(double tick, const Axis& axis) {
  std::array<char, 40> text{};
  if (axis.log) {
    const int k = static_cast<int>(tick);
    if (k >= -3 && k <= 3) {
      std::snprintf(text.data(), text.size(), "%g", std::pow(10.0, k));
    } else {
      std::snprintf(text.data(), text.size(), "1e%+03d", k);
    }
    return text.data();
  }
  const double step = tick_step(axis.hi / 2 - axis.lo / 2);
  const double largest = std::max(std::abs(axis.lo), std::abs(axis.hi));
  const int digits =
      std::clamp(static_cast<int>(std::ceil(std::log10(largest / step))) + 1, 1, 17);
  std::snprintf(text.data(), text.size(), "%.*g", digits, tick);
  return text.data();
}

// Where a panel's plot area lies on the page and which ranges it shows.
struct Frame {
  double left;
  double top;
  Axis x;
  Axis y;
};

// The position of coordinate C on AXIS as a fraction 0..1; halves keep the difference finite
// for ranges up to the whole span of doubles.
double fraction_of(double c, const Axis& axis) {
  return (c / 2 - axis.lo / 2) / (axis.hi / 2 - axis.lo / 2);
}

double page_x(const Frame& frame, double c) {
  return frame.left + plot_width * fraction_of(c, frame.x);
}

double page_y(const Frame& frame, double c) {
  return frame.top + plot_inset + (plot_height - 2 * plot_inset) * (1 - fraction_of(c, frame.y));
}

Shape segment(std::string role, Point from, Point to, Colour colour) {
  return Polyline{std::move(role), "", {{from, to}}, colour, 1};
}

Shape text(std::string role, Point at, std::string content, Anchor anchor = Anchor::start) {
  Text shape;
  shape.role = std::move(role);
  shape.at = at;
  shape.text = std::move(content);
  shape.anchor = anchor;
  return shape;
}

// The grid lines, ticks with their numbers, the frame of the plot area and the axis names.
void draw_axes(const Frame& frame, const std::string& y_name, std::vector<Shape>& shapes) {
  const double right = frame.left + plot_width;
  const double bottom = frame.top + plot_height;
  for (const double x : ticks(frame.x)) {
    const double px = page_x(frame, x);
    shapes.push_back(segment("grid", {px, frame.top}, {px, bottom}, grid_grey));
    shapes.push_back(segment("x-tick", {px, bottom}, {px, bottom + 5}, black));
    shapes.push_back(text("x-tick", {px, bottom + 18}, tick_text(x, frame.x), Anchor::middle));
  }
  for (const double y : ticks(frame.y)) {
    const double py = page_y(frame, y);
    shapes.push_back(segment("grid", {frame.left, py}, {right, py}, grid_grey));
    shapes.push_back(segment("y-tick", {frame.left - 5, py}, {frame.left, py}, black));
    shapes.push_back(text("y-tick", {frame.left - 8, py + 4}, tick_text(y, frame.y), Anchor::end));
  }
  shapes.push_back(Rectangle{"frame", {frame.left, frame.top}, plot_width, plot_height, black});
  shapes.push_back(text("axis", {frame.left + plot_width / 2, bottom + 36},
                        frame.x.log ? "x (log)" : "x", Anchor::middle));
  Text name = std::get<Text>(text("axis", {frame.left - 62, frame.top + plot_height / 2},
                                  frame.y.log ? y_name + " (log)" : y_name, Anchor::middle));
  name.upright = false;
  shapes.push_back(name);
}

// The page points of SERIES, one run for every stretch of nodes that can be drawn.
std::vector<std::vector<Point>> runs_of(const Series& series, const Frame& frame) {
  std::vector<std::vector<Point>> runs(1);
  for (std::size_t l = 0; l < series.x.size(); ++l) {
    const std::optional<double>& x = series.x[l];
    const std::optional<double>& y = series.y[l];
    if (x && y && drawable(*x, frame.x.log) && drawable(*y, frame.y.log)) {
      runs.back().push_back({page_x(frame, coordinate(*x, frame.x.log)),
                             page_y(frame, coordinate(*y, frame.y.log))});
    } else if (!runs.back().empty()) {
      runs.emplace_back();
    }
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

bool marks_nodes(const Series& series) {
  return series.x.size() <= static_cast<std::size_t>(most_marked_intervals) + 1;
}

// The curve of SERIES and its markers: at every node while the nodes are few, else a dot for
// a node between two gaps, so that it is seen.
void draw_curve(const Series& series, const Frame& frame, std::vector<Shape>& shapes) {
  const std::vector<std::vector<Point>> runs = runs_of(series, frame);
  shapes.push_back(Polyline{"curve", series.label, runs, series.colour, 2, series.dashed});
  Markers markers{marks_nodes(series) ? "node" : "dot", series.label, {}, series.shape,
                  marker_radius, series.colour};
  for (const std::vector<Point>& run : runs) {
    if (marks_nodes(series) || run.size() == 1) {
      markers.centres.insert(markers.centres.end(), run.begin(), run.end());
    }
  }
  if (!markers.centres.empty()) shapes.push_back(std::move(markers));
}

double legend_height(const PanelPlan& plan) {
  double lines = 0;
  for (const Series& series : plan.series) lines += series.notes.empty() ? 1 : 2;
  return legend_line_height * lines;
}

void draw_legend(const PanelPlan& plan, double top, std::vector<Shape>& shapes) {
  double y = top + legend_line_height;
  for (const Series& series : plan.series) {
    const Point left{legend_left, y - 4};
    const Point right{legend_left + 24, y - 4};
    shapes.push_back(Polyline{"legend", series.label, {{left, right}}, series.colour, 2,
                              series.dashed});
    if (marks_nodes(series)) {
      shapes.push_back(Markers{"legend", series.label, {{legend_left + 12, y - 4}},
                               series.shape, marker_radius, series.colour});
    }
    shapes.push_back(text("legend", {legend_left + 30, y}, series.label));
    y += legend_line_height;
    if (series.notes.empty()) continue;
    std::string notes;
    for (const std::string& note : series.notes) notes += (notes.empty() ? "" : ", ") + note;
    Text line = std::get<Text>(text("legend-note", {legend_left + 30, y - 2}, notes));
    line.size = 11;
    line.colour = note_grey;
    shapes.push_back(line);
    y += legend_line_height;
  }
}

double height_of(const PanelPlan& plan) {
  return std::max(panel_height, plot_top_offset + 4 + legend_height(plan) + legend_line_height);
}

Panel draw_panel(const PanelPlan& plan, const Axis& x, double top, const PlotOptions& options) {
  std::vector<const Series*> series;
  for (const Series& s : plan.series) series.push_back(&s);
  const Frame frame{plot_left, top + plot_top_offset, x, axis_of(series, true, options.log_y)};
  Panel panel{plan.id, {}};
  Text heading = std::get<Text>(text("heading", {plot_left, top + 20}, plan.heading));
  heading.bold = true;
  panel.shapes.push_back(heading);
  draw_axes(frame, plan.y_name, panel.shapes);
  for (const Series& s : plan.series) draw_curve(s, frame, panel.shapes);
  draw_legend(plan, frame.top, panel.shapes);
  return panel;
}

std::string interval_end(const PrintedField& x) { return x ? short_number(x->value) : "?"; }

// What the picture shows, in the words of its subtitle.
std::string scale_text(const Report& report, const PlotOptions& options, bool marked) {
  std::string text = options.normalise
                         ? "Each curve divided by its largest magnitude (\u00f7 in the legend)"
                         : "True values, each panel on its own scale";
  if (marked) text += "; markers at the nodes";
  if (options.log_x || options.log_y) text += "; values \u2264 0 left out of log axes";
  return text + ". Gaps: values " +
         (report.source == Source::report ? "printed as asterisks or not finite."
                                          : "not finite.");
}

void draw_title(const Report& report, const PlotOptions& options, bool marked,
                Drawing& drawing) {
  const UnknownTable& first = report.tables.front();
  const bool printed = report.source == Source::report;
  drawing.title = "qiro solution: N = " + std::to_string(report.n) +
                  (printed ? ", MDL = " + report.mdl : "") + ", [A, B] = [" +
                  interval_end(first.x.front()) + ", " + interval_end(first.x.back()) + "]" +
                  (printed ? "" : ", every derivative in full precision");
  drawing.shapes.push_back(
      Rectangle{"background", {0, 0}, drawing.width, drawing.height, white, true});
  Text heading = std::get<Text>(text("title", {page_width / 2, 28}, drawing.title, Anchor::middle));
  heading.size = 18;
  heading.bold = true;
  drawing.shapes.push_back(heading);
  drawing.shapes.push_back(
      text("subtitle", {page_width / 2, 54}, scale_text(report, options, marked), Anchor::middle));
}

}  // namespace

Drawing draw_solution(const Report& report, const PlotOptions& options,
                      const std::optional<Comparison>& compare) {
  const std::vector<PanelPlan> plans = plan_panels(report, options, compare);
  std::vector<const Series*> series;
  bool marked = false;
  for (const PanelPlan& plan : plans) {
    for (const Series& s : plan.series) {
      series.push_back(&s);
      marked = marked || marks_nodes(s);
    }
  }
  const Axis x = axis_of(series, false, options.log_x);
  Drawing drawing{page_width, title_height, "", {}, {}};
  for (const PanelPlan& plan : plans) drawing.height += height_of(plan);
  draw_title(report, options, marked, drawing);
  double top = title_height;
  for (const PanelPlan& plan : plans) {
    drawing.panels.push_back(draw_panel(plan, x, top, options));
    top += height_of(plan);
  }
  return drawing;
}

}  // namespace qiro::plot
