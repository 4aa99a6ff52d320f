// Reading what qiro wrote a record at a time, within bounds: a record is the text up to a line
// feed (a carriage return just before it is not part of it), and neither a record nor the whole
// text may be longer than anything qiro writes. An endless or huge input (a device, a file of
// empty lines) is so refused after a few bytes, or at the latest at the size of the largest
// report, and never fills memory beyond the tables that a report of that size holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/limits.hpp"
#include "plot_report.hpp"
#include "report/report_texts.hpp"

namespace qiro::plot {

// The largest order NT = (N+1)·R + T of a global system that qiro can solve. N has no bound of
// its own, but C1 holds NT·NT doubles, which at NT = 2^23 is 512 TiB: more than the memory of
// any machine and than the address space that 64-bit Linux gives a program (128 TiB on x86-64,
// 256 TiB on AArch64), and qiro refuses a C1 larger than the machine's memory.
inline constexpr std::uint64_t largest_system_order = std::uint64_t{1} << 23;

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

namespace csv_size {

// The longest shortest decimal of a double that reads back as the same double: a sign, 17
// digits, the point, the letter e, the sign and three digits of the exponent.
inline constexpr std::uint64_t number = 24;

// A row: the unknown's number (at most kMaxUnknowns, three digits), the node (below
// largest_system_order, seven digits), x and MM + 1 values (MM at most kMaxConditions, since
// every MORD(j) is at most T), with their commas and CR LF.
inline constexpr std::uint64_t row =
    3 + 1 + 7 + 1 + number + (kMaxConditions + 1) * (1 + number) + 2;

// The header row: "unknown,node,x", then ",dk" for k = 0..MM, and CR LF.
inline constexpr std::uint64_t header = 14 + (kMaxConditions + 1) * 5 + 2;

}  // namespace csv_size

// The largest CSV qiro can write with --csv: one row per unknown and node, and R·(N+1) is below
// NT. About 21.5 GB.
inline constexpr std::uint64_t largest_solution_csv_size =
    largest_system_order * csv_size::row + csv_size::header;

struct InputLimits {
  std::size_t longest_record;  // characters of one record, without its line end
  std::uint64_t largest_text;  // bytes of the whole text, line ends included
};

// The bounds of a report. Its longest record is a heading row of 82 characters; a run's stop
// message is a short text; a longer record is no part of a report.
inline constexpr InputLimits report_limits = {4096, largest_report_size};

// The bounds of the CSV, whose longest row has 2561 characters.
inline constexpr InputLimits solution_csv_limits = {4096, largest_solution_csv_size};
static_assert(csv_size::row - 2 <= solution_csv_limits.longest_record);

// Takes the records of a text one by one and gives what the text held.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  // Takes record LINE (numbered from 1), without its line end. Throws ReportError.
  virtual void read_record(std::size_t line, std::string_view record) = 0;
  // Ends the text, which held LINES records. Throws ReportError.
  virtual Report finish(std::size_t lines) = 0;
};

// A file that cannot be read to its end (a read error, a directory).
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Hands every record of TEXT, or of what IN holds, to READER and then ends it.
// Throws ReportError, naming the line, for a record longer than LIMITS allow, a text larger
// than they allow, or what READER refuses; ReadError when IN cannot be read.
Report read_records(std::string_view text, RecordReader& reader, const InputLimits& limits);
Report read_records(std::istream& in, RecordReader& reader, const InputLimits& limits);

// The reader of a report's records.
std::unique_ptr<RecordReader> report_reader();

// Reads the report IN within LIMITS. Throws ReportError when it holds no result tables, is not a
// qiro report or exceeds the bounds, naming the line; ReadError when IN cannot be read.
Report read_report(std::istream& in, const InputLimits& limits = report_limits);

// Reads IN, the CSV that qiro writes with --csv when it begins with its header row, else a
// report, within the bounds of what it is. Throws as read_report.
Report read_solution(std::istream& in);

}  // namespace qiro::plot
