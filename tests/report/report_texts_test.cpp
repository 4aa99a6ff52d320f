// The record shapes that readers of a report rely on are the shapes the formats print.
#include "report/report_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/record_writer.hpp"

namespace qiro {
namespace {

using namespace report_texts;

// Pins the labels, column positions and widths of the table formats to the constants that describe
// them. Rows are rendered for every column count a group can have, then cut at offsets computed
// from those constants. A format changed without its constants, or the reverse, fails here.
TEST(ReportTexts, LabelsOfOrdersZeroToEightAreTheFixedTable) {
  std::string joined;
  for (int order = 0; order <= 8; ++order) joined += kDerivativeLabels[order];
  EXPECT_EQ(joined, "(X)   '(X)  ''(X) '''(X)(4TH) (5TH) (6TH) (7TH) (8TH) ");
  // Equal widths keep the heading columns at fixed offsets; short labels carry trailing blanks.
  for (const std::string_view label : kDerivativeLabels) EXPECT_EQ(label.size(), 6u);
}

TEST(ReportTexts, HeadingRowsStandWhereReadersLookForThem) {
  for (std::size_t columns = 1; columns <= kColumnsPerGroup; ++columns) {
    SCOPED_TRACE(columns);
    std::vector<FieldItem> items;
    for (std::size_t k = 0; k < columns; ++k) {
      items.emplace_back(kUnknownLetter);
      // Three digits fill the number's field, so no padding blank appears between letter and
      // number.
      items.emplace_back(std::int32_t{100});
      items.emplace_back(kDerivativeLabels[k]);
    }
    const std::string row = render_formatted(kHeadingFormat, items);
    EXPECT_TRUE(row.starts_with(kHeadingStart)) << row;
    // The last column ends three characters short of the full column width.
    EXPECT_EQ(row.size(), kHeadingStart.size() + columns * kHeadingColumnWidth - 3);
    for (std::size_t k = 0; k < columns; ++k) {
      const std::size_t at = kHeadingStart.size() + k * kHeadingColumnWidth;
      EXPECT_EQ(row.substr(at, 13),
                std::string("   ").append(kUnknownLetter).append("100").append(kDerivativeLabels[k]));
    }
  }
}

TEST(ReportTexts, DataRowsStandWhereReadersLookForThem) {
  for (std::size_t columns = 1; columns <= kColumnsPerGroup; ++columns) {
    SCOPED_TRACE(columns);
    std::vector<FieldItem> items{std::int32_t{7}, 0.5};
    // k is converted to double before the subtraction, so the values are -1, -2 and so on, with no
    // unsigned wraparound. The minus sign tests the fuller form of the field.
    for (std::size_t k = 0; k < columns; ++k) items.emplace_back(-1.0 - k);
    const std::string row = render_formatted(kDataRowFormat, items);
    EXPECT_EQ(row.size(), kDataRowStart + columns * kDataFieldWidth);
    EXPECT_EQ(row.substr(0, kDataRowStart), "   7   .50000E+00");
    for (std::size_t k = 0; k < columns; ++k) {
      // Each field is one blank followed by a number 12 wide with 5 digits.
      EXPECT_EQ(row.substr(kDataRowStart + k * kDataFieldWidth, kDataFieldWidth),
                std::string(" ").append(render_exponent_field(-1.0 - k, 12, 5)));
    }
  }
}

TEST(ReportTexts, GroupsEndInADashedLineAndBlocksStartWithAnEmptyRecord) {
  EXPECT_EQ(render_formatted(kTableEndFormat, {}),
            std::string(" ").append(kTableEndDashes, '-'));
  // With no items the node block format yields an empty string, the record that the layout puts
  // before every fifth node.
  EXPECT_EQ(render_formatted(kNodeBlockFormat, {}), "");
}

}  // namespace
}  // namespace qiro
