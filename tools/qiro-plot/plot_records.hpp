// Reading what qiro wrote a record at a time, within bounds: a record is the text up to a line
// feed (a carriage return just before it is not part of it), and neither a record nor the whole
// text may be longer than the format's limits allow. An endless or huge input (a device, a file
// of empty lines) is so refused after a few bytes, or at the latest at the size of the largest
// file of that format, and never fills memory beyond the tables that a file of that size holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string_view>

#include "plot_model.hpp"

namespace qiro::plot {

// The bounds of a format: what no file of it that qiro writes exceeds.
struct InputLimits {
  std::size_t longest_record;  // characters of one record, without its line end
  std::uint64_t largest_text;  // bytes of the whole text, line ends included
};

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

// Hands every record of TEXT to READER and then ends it.
// Throws ReportError, naming the line, for a record longer than LIMITS allow, a text larger
// than they allow, or what READER refuses.
Report read_records(std::string_view text, RecordReader& reader, const InputLimits& limits);

// As above for the text FIRST (its start, already taken from IN) followed by the rest of IN.
// Throws ReadError as well, when IN cannot be read.
Report read_records(std::istream& in, RecordReader& reader, const InputLimits& limits,
                    std::string_view first = {});

}  // namespace qiro::plot
