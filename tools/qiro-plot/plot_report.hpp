// The reader of a qiro report: for every unknown function the printed derivatives at every
// node, with their column headings, and N and MDL from the parameter echo; and the bounds of
// any report that qiro writes.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string_view>

#include "base/limits.hpp"
#include "plot_model.hpp"
#include "plot_records.hpp"
#include "report/report_texts.hpp"

namespace qiro::plot {

namespace report_size {

namespace texts = report_texts;

// Per node, the table of one unknown has at most kGroupCount data rows of kColumnsPerGroup
// values, each with its CR LF, and a share of the empty records (one record of two bytes per
// group every kNodesPerBlock nodes, at most two bytes per node).
inline constexpr std::uint64_t per_node =
    texts::kGroupCount *
        (texts::kDataRowStart + texts::kColumnsPerGroup * texts::kDataFieldWidth + 2) +
    2;

// Per unknown, besides: per group the heading row and the dashed line with their CR LF, and one
// empty record more than the share.
inline constexpr std::uint64_t per_unknown =
    texts::kGroupCount * ((texts::kHeadingStart.size() +
                           texts::kColumnsPerGroup * texts::kHeadingColumnWidth - 3 + 2) +
                          (texts::kTableEndDashes + 1 + 2) + 2);

// The header block, the one-blank record, the banner and the closing line: 18 records, none
// longer than the echo of the interval (a blank, its text, a blank, A= and A in G8.3, four
// blanks, B= and B in G8.3).
inline constexpr std::uint64_t sections =
    18 * (1 + texts::kIntervalText.size() + 1 + texts::kAText.size() + 8 + 4 +
          texts::kBText.size() + 8 + 2);

}  // namespace report_size

// The largest report qiro can write: R·(N+1) is below NT, so no run prints more node rows, and
// R is at most kMaxUnknowns. About 1.8 GB.
inline constexpr std::uint64_t largest_report_size =
    largest_system_order * report_size::per_node + kMaxUnknowns * report_size::per_unknown +
    report_size::sections;

// The bounds of a report. Its longest record is a heading row of 82 characters; a run's stop
// message is a short text; a longer record is no part of a report.
inline constexpr InputLimits report_limits = {4096, largest_report_size};

// The reader of a report's records (records ending in CR LF; a bare LF is accepted too).
std::unique_ptr<RecordReader> report_reader();

// Reads a report from its text, within report_limits.
// Throws ReportError when the text holds no result tables, is not a qiro report or exceeds the
// bounds, naming the line.
Report read_report(std::string_view text);

// Reads the report IN within LIMITS. Throws as above; ReadError when IN cannot be read.
Report read_report(std::istream& in, const InputLimits& limits = report_limits);

// Reads one right-justified real field of the report (E12.5 or G8.3 form: "  .12345E+01",
// " -.12345+101", ".000    ", "1.00    "). Asterisks and non-finite texts give an empty field;
// any other text throws ReportError.
PrintedField read_real_field(std::string_view field);

}  // namespace qiro::plot
