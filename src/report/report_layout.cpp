#include "report/report_layout.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/record_writer.hpp"
#include "report/report_texts.hpp"

namespace qiro {

using namespace report_texts;

namespace {

// The data rows of a column group are rendered in batches of this many nodes, by the threads of
// the team, and then handed to the report in the order of the nodes.
constexpr std::int64_t kRowsPerBatch = 16384;
// A batch of fewer rows is rendered by one thread.
constexpr std::int64_t kRowsForTheTeam = 256;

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

// The part of a table that the data rows of one column group show.
struct ColumnGroup {
  const Table<double, 3>& YSOL;
  std::int32_t J;
  std::int32_t N;
  double A;
  double B;
  const std::vector<double>* X;
  int first_order;
  int last_column;
};

// The data row of node l into ROW: l, its abscissa, then the orders of the group.
void render_data_row(const RecordFormat& format, const ColumnGroup& group, std::int32_t l,
                     std::string& row) {
  std::array<FieldItem, 2 + kColumnsPerGroup> items{
      l, node_abscissa(l, group.N, group.A, group.B, group.X)};
  for (int k = 0; k <= group.last_column; ++k) {
    items[2 + k] = group.YSOL(group.J, group.first_order + k, l);
  }
  format.render(std::span(items).first(static_cast<std::size_t>(3 + group.last_column)), row);
}

// Renders the data rows of nodes FIRST .. FIRST + COUNT - 1 into ROWS(0:COUNT-1), each row on
// one of the threads of the team; what a thread throws is thrown again here.
void render_data_rows(const RecordFormat& format, const ColumnGroup& group, std::int64_t first,
                      std::int64_t count, std::vector<std::string>& rows) {
  std::exception_ptr failure;
#pragma omp parallel for schedule(static) if (count >= kRowsForTheTeam)
  for (std::int64_t i = 0; i < count; ++i) {
    try {
      render_data_row(format, group, static_cast<std::int32_t>(first + i),
                      rows[static_cast<std::size_t>(i)]);
    } catch (...) {
#pragma omp critical(qiro_data_row_failure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Writes the data rows of nodes 0..N, with the empty record before every fifth node.
void write_data_rows(RecordSink& report, const ColumnGroup& group) {
  static const RecordFormat data_row(kDataRowFormat);
  static const RecordFormat node_block(kNodeBlockFormat);
  std::string block_record;
  node_block.render({}, block_record);
  const std::int64_t nodes = std::int64_t{group.N} + 1;
  std::vector<std::string> rows(static_cast<std::size_t>(std::min(nodes, kRowsPerBatch)));
  std::vector<std::string_view> records;
  for (std::int64_t first = 0; first < nodes; first += kRowsPerBatch) {
    const std::int64_t count = std::min(nodes - first, kRowsPerBatch);
    render_data_rows(data_row, group, first, count, rows);
    records.clear();
    for (std::int64_t i = 0; i < count; ++i) {
      if ((first + i) % kNodesPerBlock == 0) records.push_back(block_record);
      records.push_back(rows[static_cast<std::size_t>(i)]);
    }
    report.write_records(records);
  }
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
            std::int32_t LEVEL, double A, double B, std::int32_t /*MM*/, std::int32_t /*R*/,
            const std::vector<double>* X) {
  for (int group = 0; group < kGroupCount; ++group) {
    const int first_order = group * kColumnsPerGroup;
    const int last_column = std::min(LEVEL - first_order, kColumnsPerGroup - 1);
    write_heading_row(report, J, first_order, last_column);
    write_data_rows(report, {YSOL, J, N, A, B, X, first_order, last_column});
    write_formatted(report, kTableEndFormat);
    if (first_order + kColumnsPerGroup - 1 >= LEVEL) return;
  }
}

}  // namespace qiro
