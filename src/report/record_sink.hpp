// A channel that takes whole records: the report file or the console. How a record is framed
// on its channel (line ends, carriage control) is the channel's business.
#pragma once

#include <span>
#include <string_view>

namespace qiro {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes the characters of one record, without any line end.
  virtual void write_record(std::string_view record) = 0;

  // Takes several records in order, as that many calls of write_record would; a channel may
  // hand them to its file in fewer writes.
  virtual void write_records(std::span<const std::string_view> records) {
    for (const std::string_view record : records) write_record(record);
  }
};

// A channel for one output that is whole only when its last record is written (a file that
// takes its name when complete): complete() is called once, after the last record.
class OutputSink : public RecordSink {
 public:
  virtual void complete() = 0;
};

}  // namespace qiro
