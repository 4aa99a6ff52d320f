#include "report/report_layout.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "report/record_writer.hpp"
#include "report/report_texts.hpp"

namespace qiro {

using namespace report_texts;

namespace {

void write_items(RecordSink& report, std::string_view format,
                 const std::vector<FieldItem>& items) {
  report.write_record(render_formatted(format, items));
}

void write_heading_row(RecordSink& report, std::int32_t J, int first_order, int last_column) {
  std::vector<FieldItem> items;
  for (int k = 0; k <= last_column; ++k) {
    items.emplace_back(kUnknownLetter);
    items.emplace_back(J);
    items.emplace_back(kDerivativeLabels[first_order + k]);
  }
  write_items(report, kHeadingFormat, items);
}

void write_data_row(RecordSink& report, const Table<double, 3>& YSOL, std::int32_t J,
                    std::int32_t l, std::int32_t N, double A, double B, int first_order,
                    int last_column) {
  std::vector<FieldItem> items{l, node_abscissa(l, N, A, B)};
  for (int k = 0; k <= last_column; ++k) items.emplace_back(YSOL(J, first_order + k, l));
  write_items(report, kDataRowFormat, items);
}

}  // namespace

double node_abscissa(std::int32_t l, std::int32_t N, double A, double B) {
  return ((B - A) * l) / N + A;
}

void write_header_block(RecordSink& report, double A, double B, std::int32_t R, std::int32_t MM,
                        std::int32_t T, std::int32_t N, std::int32_t MDL, std::int32_t MPT) {
  for (const std::string_view record : kHeaderBanner) write_list(report, {record});
  write_formatted(report, kIntervalFormat, {kIntervalText, kAText, A, kBText, B});
  write_formatted(report, kEchoFormat, {kEquationsText, R});
  write_list(report, {kLargestOrderTitle});
  write_formatted(report, kEchoFormat, {kLargestOrderText, MM});
  write_formatted(report, kEchoFormat, {kConditionsText, T});
  write_formatted(report, kEchoFormat, {kSubintervalsText, N});
  write_formatted(report, kEchoFormat, {kRuleText, MDL});
  write_formatted(report, kEchoFormat, {kPrintLevelText, MPT});
}

void write_solved_record(RecordSink& report) { write_list(report); }

void write_result_banner(RecordSink& report) {
  write_list(report, {kResultRule});
  write_list(report, {kResultTitle});
  write_list(report, {kResultRule});
}

void write_closing_line(RecordSink& report) { write_list(report, {kClosingLine}); }

void PRTSOL(RecordSink& report, const Table<double, 3>& YSOL, std::int32_t J, std::int32_t N,
            std::int32_t LEVEL, double A, double B, std::int32_t /*MM*/, std::int32_t /*R*/) {
  for (int group = 0; group < kGroupCount; ++group) {
    const int first_order = group * kColumnsPerGroup;
    const int last_column = std::min(LEVEL - first_order, kColumnsPerGroup - 1);
    write_heading_row(report, J, first_order, last_column);
    for (std::int32_t l = 0; l <= N; ++l) {
      if (l % kNodesPerBlock == 0) write_formatted(report, kNodeBlockFormat);
      write_data_row(report, YSOL, J, l, N, A, B, first_order, last_column);
    }
    write_formatted(report, kTableEndFormat);
    if (first_order + kColumnsPerGroup - 1 >= LEVEL) return;
  }
}

}  // namespace qiro
