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

struct InputLimits {
  std::size_t longest_record;  // characters of one record, without its line end
  std::uint64_t largest_text;  // bytes of the whole text, line ends included
};

// The bounds of a report. Its longest record is a heading row of 82 characters; a run's stop
// message is a short text; a longer record is no part of a report.
inline constexpr InputLimits report_limits = {4096, largest_report_size};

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

}  // namespace qiro::plot
