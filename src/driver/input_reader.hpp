// Reading of the input file: records and list-directed (free-form) values.
//
// The input file is a sequence of records (lines). A record ends at a line feed; a carriage
// return also ends it, and everything after the carriage return up to and including the next
// line feed is skipped, so CR LF and LF line ends read alike. A last record without a line end
// is read in full. The main program reads the file with two operations: skip_record, which
// consumes one record, and read_list, which reads a list of integer and real items written
// as free-form values that may spread over several records.
//
// Every reading error throws RunTimeError (base/run_end.hpp) for a read of the channel
// named at construction:
//   6501  no record is left when a read needs one (the message tells when a carriage return
//         without a line feed took the rest of the file into its record)
//   6500  a record that goes on past 16 MiB without a line feed, or an input that goes on past
//         64 MiB without the values the reads need (an input that does not end)
//   6101  bad character in an integer field, or an integer field longer than 519 characters
//   6100  integer value outside -2147483648..2147483647, or based digits beyond 32 bits
//   6302  based integer with a second "#"
//   6303  based integer with a radix outside 2..36
//   6103  real field not wholly used up by the real syntax, or longer than 519 characters
//   6102  real value too large for a double
//   6502  repeat count 0
//   6503  a second asterisk in one field
//   6504  a character or complex constant (a field that starts with ' " or ()
// Memory use is bounded by the field limit, whatever the length of a record.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "base/run_end.hpp"

namespace qiro {

// A source of input bytes. get() returns the next byte (0..255) or -1 at the end of the input;
// a read error of the underlying file is thrown by the source itself.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int get() = 0;
};

// Bytes held in memory.
class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string bytes);
  int get() override;

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

class InputReader {
 public:
  // Reads SOURCE from its current position; CHANNEL is the file name used in error reports.
  InputReader(ByteSource& source, std::string channel);

  // Consumes exactly one record, whatever it holds. Throws 6501 when no record is left.
  void skip_record();

  // An item of a list read: the variable that receives the value, integer or real.
  using ListItem = std::variant<std::int32_t*, double*>;

  // The item at a 0-based position of a list, asked for only when the list reaches it, so
  // that a long list needs no table of its items.
  using ItemAt = std::function<ListItem(std::size_t)>;

  // One list read: starts at the next record, reads COUNT items in order across as many
  // records as they need, then skips the rest of the record in which the list ended (unless
  // that record was already ended by the last value). Items given a null value, and items
  // left unread by a slash, keep their current values. An empty list still consumes one record.
  //   COUNT    in  number of items
  //   ITEM_AT  in  ITEM_AT(i), i = 0..COUNT-1: the variable that receives value i
  void read_list(std::size_t count, const ItemAt& item_at);

  // The same list read of the variables ITEMS, written through as their values are read.
  void read_list(std::span<const ListItem> items);

 private:
  // What record_char returns at the end of the current record.
  static constexpr int kRecordEnd = -1;

  [[noreturn]] void fail(ErrorNumber number, const std::string& message) const;
  int source_byte();
  int next_byte();
  void start_record();
  int record_char();
  void skip_rest_of_record();
  int skip_blanks();
  int read_field(int first, const ListItem& item);
  std::size_t take_field(std::size_t count, const ItemAt& item_at, std::size_t next);

  ByteSource& source_;
  std::string channel_;
  int held_byte_ = 0;
  bool holding_ = false;
  bool in_record_ = false;
  std::string field_;
  std::uint64_t records_ = 0;       // records entered so far; the current one's number
  std::uint64_t record_bytes_ = 0;  // bytes read for the current record
  std::uint64_t input_bytes_ = 0;   // bytes read in all
  // The record whose carriage return met the end of the input without a line feed, or 0.
  std::uint64_t unended_carriage_return_ = 0;
};

}  // namespace qiro
