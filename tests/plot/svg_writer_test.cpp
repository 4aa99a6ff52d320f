// The SVG picture is well-formed XML with one curve per printed derivative, one point per node,
// gaps where the report printed no number, and every curve inside its plot area whatever the
// size of its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plot/csv_fixtures.hpp"
#include "plot/report_fixtures.hpp"
#include "plot/xml_check.hpp"
#include "plot_report.hpp"
#include "plot_solution_csv.hpp"
#include "plot_svg.hpp"

namespace qiro::plot {
namespace {

using testing::XmlElement;
using testing::XmlReader;

using Point = std::pair<double, double>;

// The points of a path's data "M x,y L x,y ... M x,y h0".
std::vector<Point> points_of(const std::string& data) {
  std::vector<Point> points;
  for (std::size_t comma = data.find(','); comma != std::string::npos;
       comma = data.find(',', comma + 1)) {
    const std::size_t start = data.find_last_of("ML ", comma - 1) + 1;
    points.emplace_back(std::strtod(data.c_str() + start, nullptr),
                        std::strtod(data.c_str() + comma + 1, nullptr));
  }
  return points;
}

std::size_t subpath_count(const std::string& data) {
  return static_cast<std::size_t>(std::count(data.begin(), data.end(), 'M'));
}

struct Curve {
  std::string label;
  std::string data;
  const XmlElement* frame;  // the plot area of the curve's panel
};

// The curves of an SVG, each with the frame of its panel (the last rect before it).
std::vector<Curve> curves_of(const std::vector<XmlElement>& elements) {
  std::vector<Curve> curves;
  const XmlElement* frame = nullptr;
  for (const XmlElement& element : elements) {
    if (element.name == "rect" && element.attributes.count("x")) frame = &element;
    if (element.name == "path" && element.attributes.at("class") == "curve") {
      curves.push_back({element.attributes.at("data-label"), element.attributes.at("d"), frame});
    }
  }
  return curves;
}

double attribute(const XmlElement& element, const char* name) {
  return std::stod(element.attributes.at(name));
}

struct PictureCase {
  const char* name;
  std::string report;
  std::vector<std::string> labels;
  std::size_t points_per_curve;
};

TEST(WriteSvg, DrawsEveryPrintedDerivativeThroughEveryNode) {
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
    const std::string svg = write_svg(read_report(c.report));
    std::vector<XmlElement> elements;
    ASSERT_NO_THROW(elements = XmlReader(svg).read());
    ASSERT_EQ(elements.front().name, "svg");
    const std::vector<Curve> curves = curves_of(elements);
    ASSERT_EQ(curves.size(), c.labels.size());
    for (std::size_t k = 0; k < curves.size(); ++k) {
      EXPECT_EQ(curves[k].label, c.labels[k]);
      EXPECT_EQ(points_of(curves[k].data).size(), c.points_per_curve) << curves[k].label;
      EXPECT_EQ(subpath_count(curves[k].data), 1u) << curves[k].label;
    }
  }
}

TEST(WriteSvg, TitleNamesNAndMdl) {
  const std::string svg = write_svg(read_report(fixtures::two_unknowns_n10()));
  const std::size_t title = svg.find("<title>");
  ASSERT_NE(title, std::string::npos);
  const std::string text = svg.substr(title, svg.find("</title>") - title);
  EXPECT_NE(text.find("N = 10"), std::string::npos) << text;
  EXPECT_NE(text.find("MDL = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("[A, B] = [0, 1]"), std::string::npos) << text;
}

TEST(WriteSvg, LeavesGapsWhereNoNumberWasPrinted) {
  const std::string svg = write_svg(read_report(fixtures::unprinted_values_n5()));
  std::vector<XmlElement> elements;
  ASSERT_NO_THROW(elements = XmlReader(svg).read());
  const std::vector<Curve> curves = curves_of(elements);
  ASSERT_EQ(curves.size(), 2u);
  // Y(X) is printed at nodes 0, 1, 3, 4; Y'(X) at nodes 1, 2 and 4 (a single dot).
  EXPECT_EQ(points_of(curves[0].data).size(), 4u);
  EXPECT_EQ(subpath_count(curves[0].data), 2u);
  EXPECT_EQ(points_of(curves[1].data).size(), 3u);
  EXPECT_EQ(subpath_count(curves[1].data), 2u);
  EXPECT_NE(curves[1].data.find("h0"), std::string::npos);
  // No point of Y(X) sits at the abscissa of node 2, where the report printed asterisks.
  const std::vector<Point> first = points_of(curves[0].data);
  const std::vector<Point> second = points_of(curves[1].data);
  for (const Point& p : first) EXPECT_NE(p.first, second[1].first);
}

TEST(WriteSvg, KeepsCurvesOfAnySizeInsideAndSpreadOverTheirPlotArea) {
  const std::string svg = write_svg(read_report(fixtures::two_groups_n4()));
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  std::vector<XmlElement> elements;
  ASSERT_NO_THROW(elements = XmlReader(svg).read());
  for (const Curve& curve : curves_of(elements)) {
    SCOPED_TRACE(curve.label);
    ASSERT_NE(curve.frame, nullptr);
    const double left = attribute(*curve.frame, "x");
    const double top = attribute(*curve.frame, "y");
    const double width = attribute(*curve.frame, "width");
    const double height = attribute(*curve.frame, "height");
    double lowest = top + height;
    double highest = top;
    for (const auto& [x, y] : points_of(curve.data)) {
      EXPECT_GE(x, left);
      EXPECT_LE(x, left + width);
      EXPECT_GE(y, top);
      EXPECT_LE(y, top + height);
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
    }
    // Every curve but the constant one spans at least a third of the plot height.
    if (curve.label != "Y 1(5TH)") {
      EXPECT_GE(highest - lowest, height / 3);
    }
  }
}

// From the CSV: a curve for every derivative, each in a colour of its own, and every legend
// line inside the picture; the title names no MDL, which the CSV does not hold.
TEST(WriteSvg, DrawsEveryDerivativeOfTheCsvInAColourOfItsOwn) {
  const std::string svg = write_svg(read_solution_csv(csv_fixtures::order_thirteen_n1));
  std::vector<XmlElement> elements;
  ASSERT_NO_THROW(elements = XmlReader(svg).read());
  const double height = attribute(elements.front(), "height");
  std::set<std::string> colours;
  std::size_t curves = 0;
  for (const XmlElement& element : elements) {
    if (element.name == "path" && element.attributes.at("class") == "curve") {
      ++curves;
      colours.insert(element.attributes.at("stroke"));
      EXPECT_EQ(points_of(element.attributes.at("d")).size(), 2u);
    }
    if (element.name == "text") {
      EXPECT_LE(attribute(element, "y"), height);
    }
  }
  EXPECT_EQ(curves, 14u);
  EXPECT_EQ(colours.size(), 14u);
  EXPECT_EQ(svg.find("MDL"), std::string::npos);
  EXPECT_NE(svg.find("Y 1(13TH)"), std::string::npos);
}

}  // namespace
}  // namespace qiro::plot
