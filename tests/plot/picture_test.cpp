// What the picture shows, read back from its SVG: the true values at every node on each
// panel's own scale, markers at the nodes, the compared curve and the difference at the nodes
// both share, logarithmic and normalised axes, the panels chosen, legends with short numbers;
// and from reports, every printed derivative with its gaps, inside its plot area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plot/csv_fixtures.hpp"
#include "plot/picture_fixtures.hpp"
#include "plot/report_fixtures.hpp"
#include "plot/svg_geometry.hpp"
#include "plot_figure.hpp"
#include "plot_report.hpp"
#include "plot_solution_csv.hpp"
#include "plot_svg.hpp"

namespace qiro::plot {
namespace {

using picture_fixtures::Derivatives;
using picture_fixtures::node;
using testing::CurveShape;
using testing::PagePoint;
using testing::PanelShape;
using testing::PictureShape;
using testing::value_at;
using testing::value_per_page_unit;

// Draws solutions, reads the SVG back into panels, curves, markers and ticks, and compares these
// with what the solution holds. The picture_of helper is the common way from a solution to its
// shapes. Positions on the page are turned into values by the ticks of their own panel, so a curve
// passes only if it agrees with the axis printed beside it. For solutions made from closed forms
// the expected values come from the same functions that made the CSV, and expect_values and
// expect_marked_curve compare them point by point.
const std::string minus = " \u2212 ";  // as the legends write a difference

// Passes through the SVG text on purpose, so the tests see what a viewer of the file would see. A
// comparison holds a pointer to the other solution, which has to live until this call returns.
PictureShape picture_of(const Report& report, const PlotOptions& options = {},
                        const std::optional<Comparison>& compare = std::nullopt) {
  return testing::read_picture(svg_text(draw_solution(report, options, compare)));
}

// Compares whole texts, so a label that merely contains TEXT does not count.
bool has_text(const PanelShape& panel, const std::string& text) {
  return std::find(panel.texts.begin(), panel.texts.end(), text) != panel.texts.end();
}

// Expects the points of RUN to lie at the nodes of [A, B] from FIRST_NODE on, with the values
// of F, on the scales that PANEL's ticks give; a point is within 0.02 page units of its place.
void expect_values(const PanelShape& panel, const std::vector<PagePoint>& run, int N,
                   int first_node, const std::function<double(double)>& f, bool log = false) {
  // Two ticks are the least that fix a scale. A failed ASSERT leaves only this helper; the calling
  // test goes on.
  ASSERT_GE(panel.y_ticks.size(), 2u);
  // The slack is a distance on the page turned into a distance in x, so it fits an axis of any
  // range.
  const double x_slack = 0.02 * value_per_page_unit(panel.x_ticks);
  // The number of points is not checked here, and an empty run passes; a caller that expects a
  // certain number has to check it first.
  for (std::size_t k = 0; k < run.size(); ++k) {
    // The interval is fixed to [0, 1], so only solutions on it can be checked. With N = 8 and
    // FIRST_NODE = 6 the first point is expected at x = 6/8 = 0.75.
    const double x = node(0, 1, N, first_node + static_cast<int>(k));
    EXPECT_NEAR(value_at(run[k].x, panel.x_ticks, false), x, x_slack) << "point " << k;
    const double drawn = value_at(run[k].y, panel.y_ticks, log);
    if (log) {
      // The page's y grows downwards while the values grow upwards, hence the absolute value.
      // Ticks at 1 and 1000 that lie 300 units apart give 3/300 = 0.01 decades per unit, and so a
      // slack of 0.0002 decades.
      const double decades_per_unit =
          std::abs((std::log10(panel.y_ticks.back().value) -
                    std::log10(panel.y_ticks.front().value)) /
                   (panel.y_ticks.back().page - panel.y_ticks.front().page));
      // On a logarithmic axis equal distances are equal ratios, so the logarithms are compared; F
      // has to be positive at every node of the run.
      EXPECT_NEAR(std::log10(drawn), std::log10(f(x)), 0.02 * decades_per_unit) << "x = " << x;
    } else {
      EXPECT_NEAR(drawn, f(x), 0.02 * value_per_page_unit(panel.y_ticks)) << "x = " << x;
    }
  }
}

// Expects CURVE of PANEL to be one run through every node 0..N with the values of F, each
// point carrying a marker of the curve's colour.
void expect_marked_curve(const PanelShape& panel, const std::string& label, int N,
                         const std::function<double(double)>& f) {
  SCOPED_TRACE(panel.id + ": " + label);
  const CurveShape* curve = panel.curve(label);
  ASSERT_NE(curve, nullptr);
  // A single run means that the line has no gap.
  ASSERT_EQ(curve->runs.size(), 1u);
  ASSERT_EQ(curve->runs[0].size(), static_cast<std::size_t>(N) + 1);
  expect_values(panel, curve->runs[0], N, 0, f);
  const testing::MarkerSet* markers = panel.nodes(label);
  // The markers are found by the same label as the curve.
  ASSERT_NE(markers, nullptr);
  EXPECT_EQ(markers->fill, curve->stroke);
  // Has to hold before the loop, which uses one index for both lists.
  ASSERT_EQ(markers->centres.size(), curve->runs[0].size());
  for (std::size_t l = 0; l < markers->centres.size(); ++l) {
    // Exact equality: the marker has to sit on the very coordinates of the curve's point, without
    // slack.
    EXPECT_EQ(markers->centres[l].x, curve->runs[0][l].x);
    EXPECT_EQ(markers->centres[l].y, curve->runs[0][l].y);
  }
}

TEST(Picture, DrawsTheTrueValuesThroughMarkersAtEveryNode) {
  const int N = 8;
  const auto& f = picture_fixtures::parabola_and_exponential;
  const PictureShape picture =
      picture_of(read_solution_csv(picture_fixtures::solution_csv(f, 0, 1, N)));
  // Unknown 2 has no first derivative, and its empty column gets no panel.
  ASSERT_EQ(picture.panels.size(), 3u);
  const char* ids[] = {"unknown-1-order-0", "unknown-1-order-1", "unknown-2-order-0"};
  const char* labels[] = {"Y 1(X)", "Y 1'(X)", "Y 2(X)"};
  const Derivatives functions = {f[0][0], f[0][1], f[1][0]};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(picture.panels[p].id, ids[p]);
    EXPECT_EQ(picture.panels[p].curves.size(), 1u);
    expect_marked_curve(picture.panels[p], labels[p], N, functions[p]);
  }
  // The second text of the page is the note on how to read the picture; at() fails the test if the
  // page has fewer texts.
  EXPECT_NE(picture.page_texts.at(1).find("True values"), std::string::npos);
  EXPECT_NE(picture.page_texts.at(1).find("markers at the nodes"), std::string::npos);
}

TEST(Picture, MarksTheNodesWhileTheyAreFew) {
  // The two values of N lie on either side of the limit: the last that has markers and the first
  // that has none.
  for (const int N : {most_marked_intervals, most_marked_intervals + 1}) {
    SCOPED_TRACE(N);
    const PictureShape picture = picture_of(read_solution_csv(
        picture_fixtures::solution_csv({{[](double x) { return std::sin(x); }}}, 0, 1, N)));
    const PanelShape& panel = picture.panels.at(0);
    const testing::MarkerSet* markers = panel.nodes("Y 1(X)");
    if (N <= most_marked_intervals) {
      ASSERT_NE(markers, nullptr);
      EXPECT_EQ(markers->centres.size(), static_cast<std::size_t>(N) + 1);
    } else {
      EXPECT_EQ(markers, nullptr);
    }
    // Checked in both turns, since the curve has to keep its places when the markers are left out.
    expect_values(panel, panel.curves.at(0).runs.at(0), N, 0,
                  [](double x) { return std::sin(x); });
  }
}

// The other solution on every second node of the first: its curve through its own nodes, and
// the difference at the five nodes both share, from the closed forms of both.
TEST(Picture, DrawsTheComparedCurveAndTheDifferenceAtTheSharedNodes) {
  const auto& f = picture_fixtures::parabola_and_exponential;
  const auto& g = picture_fixtures::parabola_and_exponential_other;
  // The nodes lie 1/8 apart here and 1/4 apart in the other solution, so 0, 1/4, 1/2, 3/4 and 1
  // are shared.
  const Report solution = read_solution_csv(picture_fixtures::solution_csv(f, 0, 1, 8));
  const Report other = read_solution_csv(picture_fixtures::solution_csv(g, 0, 1, 4));
  const PictureShape picture = picture_of(solution, {}, Comparison{&other, "other.csv"});
  struct Case {
    const char* id;
    const char* label;
    std::function<double(double)> f, g;
    const char* largest;  // the largest |f - g|, as the legend prints it
  };
  // The difference of Y 1 is -(1/4 + x/10), largest in size at x = 1 with 0.35; that of Y 1' is
  // 0.1 everywhere; that of Y 2 is 10^5 e^x in size, at most 271828, which is printed with five
  // digits.
  const Case cases[] = {
      {"unknown-1-order-0", "Y 1(X)", f[0][0], g[0][0], "0.35"},
      {"unknown-1-order-1", "Y 1'(X)", f[0][1], g[0][1], "0.1"},
      {"unknown-2-order-0", "Y 2(X)", f[1][0], g[1][0], "2.7183e+05"},
  };
  // Three panels of values and one of differences for each.
  ASSERT_EQ(picture.panels.size(), 6u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PanelShape* values = picture.panel(c.id);
    const PanelShape* difference = picture.panel(std::string(c.id) + "-difference");
    ASSERT_TRUE(values && difference);
    // The comparison must not thin out the solution's own curve, which keeps all nine nodes.
    expect_marked_curve(*values, c.label, 8, c.f);
    const std::string compared = std::string(c.label) + ", other.csv";
    const CurveShape* curve = values->curve(compared);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->runs.size(), 1u);
    EXPECT_EQ(curve->runs[0].size(), 5u);
    // The other curve is checked with N = 4, its own spacing, on the scale that both curves share.
    expect_values(*values, curve->runs[0], 4, 0, c.g);
    const testing::MarkerSet* squares = values->nodes(compared);
    ASSERT_NE(squares, nullptr);
    // Shape and colour both differ from those of the solution, so the two can be told apart where
    // they overlap.
    EXPECT_EQ(squares->shape, "rect");
    EXPECT_EQ(squares->centres.size(), 5u);
    EXPECT_NE(squares->fill, values->nodes(c.label)->fill);

    const std::string label = c.label + minus + "other.csv";
    const CurveShape* delta = difference->curve(label);
    ASSERT_NE(delta, nullptr);
    ASSERT_EQ(delta->runs.size(), 1u);
    ASSERT_EQ(delta->runs[0].size(), 5u);
    // The sign counts: the difference is the solution minus the other file, as the label says.
    expect_values(*difference, delta->runs[0], 4, 0,
                  [&c](double x) { return c.f(x) - c.g(x); });
    EXPECT_TRUE(has_text(*difference, std::string("largest |difference| ") + c.largest));
  }
}

TEST(Picture, LeavesValuesThatAreNotPositiveOutOfALogarithmicAxis) {
  const int N = 8;
  const auto& f = picture_fixtures::parabola_and_exponential;
  PlotOptions options;
  options.log_y = true;
  const PictureShape picture =
      picture_of(read_solution_csv(picture_fixtures::solution_csv(f, 0, 1, N)), options);
  // x^2 - 1/2 <= 0 at nodes 0..5 (x <= 0.625), positive at 6..8; 2x is 0 at node 0 only.
  const PanelShape& y1 = picture.panels.at(0);
  // The values left out all lie at the start, so what remains is one run and not several: at node
  // 5 the value is 0.390625 - 0.5 < 0, at node 6 it is 0.5625 - 0.5 = 0.0625.
  ASSERT_EQ(y1.curves.at(0).runs.size(), 1u);
  EXPECT_EQ(y1.curves.at(0).runs[0].size(), 3u);
  expect_values(y1, y1.curves[0].runs[0], N, 6, f[0][0], true);
  EXPECT_TRUE(has_text(y1, "6 \u2264 0 left out (log axis)"));
  const PanelShape& dy1 = picture.panels.at(1);
  // Zero has no logarithm either, so this curve starts at node 1.
  expect_values(dy1, dy1.curves.at(0).runs.at(0), N, 1, f[0][1], true);
  EXPECT_TRUE(has_text(dy1, "1 \u2264 0 left out (log axis)"));
  const PanelShape& y2 = picture.panels.at(2);
  // All values are positive, so nothing is left out. They stay between 10^6 and 2.72 * 10^6, less
  // than one decade, and the axis must still have the two ticks that expect_values asks for.
  expect_values(y2, y2.curves.at(0).runs.at(0), N, 0, f[1][0], true);
  for (const testing::Tick& tick : y2.y_ticks) {
    // A tick of the logarithmic axis has to be a whole power of ten, so its logarithm is a whole
    // number.
    const double decade = std::log10(tick.value);
    EXPECT_EQ(decade, std::round(decade)) << tick.value;
  }
}

TEST(Picture, NormalisingDividesEachCurveByItsLargestMagnitude) {
  const int N = 8;
  const auto& f = picture_fixtures::parabola_and_exponential;
  PlotOptions options;
  options.normalise = true;
  const PictureShape picture =
      picture_of(read_solution_csv(picture_fixtures::solution_csv(f, 0, 1, N)), options);
  // The largest magnitude is 0.5, reached as -0.5 at x = 0 and as 0.5 at x = 1. The division keeps
  // the sign, so the curve runs from -1 to 1.
  expect_values(picture.panels.at(0), picture.panels[0].curves.at(0).runs.at(0), N, 0,
                [&](double x) { return f[0][0](x) / 0.5; });
  EXPECT_TRUE(has_text(picture.panels[0], "\u00f7 0.5"));
  // 10^6 e^x divided by its largest value 10^6 e is e^(x - 1), which ends at 1.
  expect_values(picture.panels.at(2), picture.panels[2].curves.at(0).runs.at(0), N, 0,
                [](double x) { return std::exp(x - 1); });
  // The legend keeps the divisor, from which the true size can be found again.
  EXPECT_TRUE(has_text(picture.panels[2], "\u00f7 2.7183e+06"));
}

TEST(Picture, TheOrdersAndAPanelPerUnknownChooseThePanels) {
  const Report report = read_solution_csv(
      picture_fixtures::solution_csv(picture_fixtures::parabola_and_exponential, 0, 1, 4));
  // The options of one picture and, in drawing order, the panels and curves that must come out.
  struct Case {
    std::vector<int> orders;
    bool by_unknown;
    std::vector<std::string> panels;
    std::vector<std::string> curves;
  };
  // An empty list of orders stands for all of them. Order 1 alone gives one panel, as unknown 2
  // has no such derivative. With a panel per unknown the same curves are gathered in fewer panels,
  // and the ids lose their order.
  const Case cases[] = {
      {{}, false, {"unknown-1-order-0", "unknown-1-order-1", "unknown-2-order-0"},
       {"Y 1(X)", "Y 1'(X)", "Y 2(X)"}},
      {{1}, false, {"unknown-1-order-1"}, {"Y 1'(X)"}},
      {{0, 1}, true, {"unknown-1", "unknown-2"}, {"Y 1(X)", "Y 1'(X)", "Y 2(X)"}},
      {{0}, true, {"unknown-1", "unknown-2"}, {"Y 1(X)", "Y 2(X)"}},
  };
  for (const Case& c : cases) {
    PlotOptions options;
    options.orders = c.orders;
    options.by_unknown = c.by_unknown;
    const PictureShape picture = picture_of(report, options);
    std::vector<std::string> panels, curves;
    for (const PanelShape& panel : picture.panels) {
      panels.push_back(panel.id);
      // Curves are gathered across the panels, so the list checks which are drawn and their
      // sequence; how they are shared out among the panels is not compared.
      for (const CurveShape& curve : panel.curves) curves.push_back(curve.label);
    }
    EXPECT_EQ(panels, c.panels);
    EXPECT_EQ(curves, c.curves);
  }
  PlotOptions none;
  // Neither unknown has a second derivative: asking only for that is an error and not an empty
  // picture.
  none.orders = {2};
  EXPECT_THROW(draw_solution(report, none, std::nullopt), ReportError);
}

// The longest run of digits in TEXT.
std::size_t longest_digit_run(const std::string& text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    // Any other character ends a run, so "0.30000000000000004" gives 17 and "2.7183e+05" gives 4.
    // The cast is needed because isdigit must not be given a negative char, which the bytes of a
    // minus sign or a division sign may be.
    run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Values and abscissae with all seventeen digits: every number of the picture has at most six
// significant digits.
TEST(Picture, WritesShortNumbers) {
  const Report report = read_solution_csv(csv_fixtures::two_unknowns_n3);
  for (const bool normalise : {false, true}) {
    PlotOptions options;
    options.normalise = normalise;
    // Comparing the report with itself adds the texts of the comparison, and gives differences
    // that are zero at every node.
    const PictureShape picture = picture_of(report, options, Comparison{&report, "same.csv"});
    std::vector<std::string> texts = picture.page_texts;
    // The title is stored apart from the other texts and has to be added by hand.
    texts.push_back(picture.title);
    for (const PanelShape& panel : picture.panels) {
      texts.insert(texts.end(), panel.texts.begin(), panel.texts.end());
    }
    for (const std::string& text : texts) EXPECT_LE(longest_digit_run(text), 6u) << text;
    // The right end is 0.30000000000000004 in the CSV and must be shortened to 0.3.
    EXPECT_NE(picture.title.find("[A, B] = [0, 0.3]"), std::string::npos) << picture.title;
  }
}

// A report with the labels expected in panel order; points_per_curve is N + 1, the same for every
// curve of the case.
struct PictureCase {
  const char* name;
  std::string report;
  std::vector<std::string> labels;
  std::size_t points_per_curve;
};

TEST(Picture, DrawsEveryPrintedDerivativeOfAReportThroughEveryNode) {
  // A report prints the orders of one unknown in groups of columns, one below the other. The
  // labels show that the groups are joined again into one ascending list of orders.
  const PictureCase cases[] = {
      {"two unknowns, N = 10", fixtures::two_unknowns_n10(),
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 2(X)", "Y 2'(X)"}, 11},
      {"two column groups, N = 4", fixtures::two_groups_n4(),
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 1'''(X)", "Y 1(4TH)", "Y 1(5TH)"}, 5},
      {"three column groups, N = 1", fixtures::three_groups_n1(),
       {"Y 1(X)", "Y 1'(X)", "Y 1''(X)", "Y 1'''(X)", "Y 1(4TH)", "Y 1(5TH)", "Y 1(6TH)",
        "Y 1(7TH)", "Y 1(8TH)", "Y 1(9TH)", "Y 1(10TH)", "Y 1(11TH)"},
       2},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureShape picture = picture_of(read_report(c.report));
    std::vector<std::string> labels;
    for (const PanelShape& panel : picture.panels) {
      ASSERT_EQ(panel.curves.size(), 1u);
      const CurveShape& curve = panel.curves[0];
      labels.push_back(curve.label);
      // One run, because these reports print a number at every node.
      ASSERT_EQ(curve.runs.size(), 1u) << curve.label;
      EXPECT_EQ(curve.runs[0].size(), c.points_per_curve) << curve.label;
      ASSERT_NE(panel.nodes(curve.label), nullptr);
      EXPECT_EQ(panel.nodes(curve.label)->centres.size(), c.points_per_curve);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(Picture, TitleNamesNAndMdl) {
  const PictureShape picture = picture_of(read_report(fixtures::two_unknowns_n10()));
  EXPECT_NE(picture.title.find("N = 10"), std::string::npos) << picture.title;
  // MDL is known only from a report, so this check needs one and not a CSV.
  EXPECT_NE(picture.title.find("MDL = 2"), std::string::npos) << picture.title;
  EXPECT_NE(picture.title.find("[A, B] = [0, 1]"), std::string::npos) << picture.title;
}

TEST(Picture, LeavesGapsWhereNoNumberWasPrinted) {
  const PictureShape picture = picture_of(read_report(fixtures::unprinted_values_n5()));
  ASSERT_EQ(picture.panels.size(), 2u);
  // Y(X) is printed at nodes 0, 1, 3, 4; Y'(X) at nodes 1, 2 and 4 (a single point).
  const CurveShape& y = picture.panels[0].curves.at(0);
  const CurveShape& dy = picture.panels[1].curves.at(0);
  // Nodes 0 and 1 form one run, 3 and 4 the other; joining them would draw a line across node 2,
  // where no value is known.
  ASSERT_EQ(y.runs.size(), 2u);
  EXPECT_EQ(y.runs[0].size() + y.runs[1].size(), 4u);
  ASSERT_EQ(dy.runs.size(), 2u);
  EXPECT_EQ(dy.runs[0].size(), 2u);
  // Node 4 stands alone between two gaps. A run of one point has no line to show, so its marker,
  // counted below, is what makes it visible.
  EXPECT_EQ(dy.runs[1].size(), 1u);
  EXPECT_EQ(picture.panels[0].nodes(y.label)->centres.size(), 4u);
  EXPECT_EQ(picture.panels[1].nodes(dy.label)->centres.size(), 3u);
  // No point of Y(X) sits at the abscissa of node 2, where the report printed asterisks.
  for (const auto& run : y.runs) {
    // The second point of the first run of Y'(X) is node 2 and gives its place on the page. This
    // relies on both panels putting a node at the same page x.
    for (const PagePoint& p : run) EXPECT_NE(p.x, dy.runs[0][1].x);
  }
  // Of the six nodes Y(X) has four numbers and Y'(X) three, which leaves 2 and 3.
  EXPECT_TRUE(has_text(picture.panels[0], "2 not printed"));
  EXPECT_TRUE(has_text(picture.panels[1], "3 not printed"));
}

TEST(Picture, KeepsCurvesOfAnySizeInsideAndSpreadOverTheirPlotArea) {
  // This report has values from 4.9407e-324 up to 1.7977e+308 in size, and the fourth derivative
  // takes both signs of the largest. Its range, the maximum minus the minimum, overflows a double,
  // so a scale computed that way would put inf or nan into the coordinates.
  const std::string svg =
      svg_text(draw_solution(read_report(fixtures::two_groups_n4()), {}, std::nullopt));
  // The whole text of the SVG is searched, so no word in it may contain these letters either.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  for (const PanelShape& panel : testing::read_picture(svg).panels) {
    const CurveShape& curve = panel.curves.at(0);
    SCOPED_TRACE(curve.label);
    // Both start at the opposite edge of the plot area, so that the first point replaces them.
    // They are page coordinates, which grow downwards: lowest becomes the y of the topmost point.
    double lowest = panel.top + panel.height;
    double highest = panel.top;
    for (const PagePoint& p : curve.runs.at(0)) {
      EXPECT_GE(p.x, panel.left);
      EXPECT_LE(p.x, panel.left + panel.width);
      EXPECT_GE(p.y, panel.top);
      EXPECT_LE(p.y, panel.top + panel.height);
      lowest = std::min(lowest, p.y);
      highest = std::max(highest, p.y);
    }
    // Every curve but the constant one spans at least a third of the plot height.
    if (curve.label != "Y 1(5TH)") EXPECT_GE(highest - lowest, panel.height / 3);
  }
}

// From the CSV: a curve for every derivative, each in a colour of its own, and every text
// inside the picture; the title names no MDL, which the CSV does not hold.
TEST(Picture, DrawsEveryDerivativeOfTheCsvInAColourOfItsOwn) {
  const std::string svg = svg_text(
      draw_solution(read_solution_csv(csv_fixtures::order_thirteen_n1), {}, std::nullopt));
  const PictureShape picture = testing::read_picture(svg);
  std::set<std::string> colours;
  for (const PanelShape& panel : picture.panels) {
    for (const CurveShape& curve : panel.curves) {
      // A set keeps each colour once, so a colour used twice makes it smaller than the number of
      // curves.
      colours.insert(curve.stroke);
      // N = 1 has two nodes, and none of the values is missing.
      EXPECT_EQ(curve.runs.at(0).size(), 2u);
    }
  }
  // One panel for each of the orders 0 to 13.
  EXPECT_EQ(picture.panels.size(), 14u);
  EXPECT_EQ(colours.size(), 14u);
  // The elements are read directly here, because the check is for every text of the drawing, in
  // whichever panel or legend it stands.
  for (const testing::XmlElement& element : testing::XmlReader(svg).read()) {
    if (element.name == "text") {
      // Only the lower edge is checked: the picture has to grow with its number of panels, or the
      // last legends would fall below it.
      EXPECT_LE(testing::number_attribute(element, "y"), picture.height);
    }
  }
  EXPECT_EQ(svg.find("MDL"), std::string::npos);
  // The highest order must keep its label.
  EXPECT_NE(svg.find("Y 1(13TH)"), std::string::npos);
}

}  // namespace
}  // namespace qiro::plot
