// The report file: records framed with CR LF, each written through to the file as it is
// written, so that a run that ends at any moment - killed, crashed or on an error - leaves
// exactly the records written so far.
//
// Connecting keeps an existing file as it is; the first record written cuts it to its start,
// so after a run that wrote a record the file holds exactly that run's records. A regular
// report file is locked (an advisory lock) while it is connected, so that a second run in the
// same directory cannot mix its records into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/record_sink.hpp"

namespace qiro {

class ReportFile : public RecordSink {
 public:
  // Opens or creates the file and locks it. Throws RunTimeError F6414 when it may not be
  // opened or created, or when another run holds its lock; the file is then left as it was.
  // A file that may only be read is connected for reading; writing to it is F6421.
  explicit ReportFile(std::string name);
  ~ReportFile() override;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Writes the record and its CR LF to the file. Throws RunTimeError F6421 (read-only file) or
  // F6422 (disk full, file-size limit, other write failures); a record that was written only
  // in part is then cut off again, so that the file ends with the last whole record.
  void write_record(std::string_view record) override;

  // Writes the records, each with its CR LF, in order, as write_record writes them one by one,
  // in fewer writes: the records that end within the page of the file (4096 bytes) where a
  // group of them starts go to the file in one write, and a record that runs into the next
  // page goes alone, as it would from write_record. The system carries out a write within one
  // page of a file, and one of at most 4096 bytes to a pipe, as a whole, so that a run that
  // ends at any moment still leaves whole records. The same errors as write_record; of a
  // group that was written in part, the records that reached the file whole stay.
  void write_records(std::span<const std::string_view> records) override;

  // Closes the file, releasing its lock; the same errors as write_record.
  void close();

 private:
  void lock();
  void start_writing();
  void write_group();
  [[noreturn]] void fail_write(int error_number);

  std::string name_;
  int fd_ = -1;
  bool read_only_ = false;
  bool regular_ = false;
  bool written_ = false;
  // Bytes of whole records in the file since it was cut.
  std::uint64_t size_ = 0;
  // The group of records being written, each with its line end, and the end of each record
  // in it; their storage serves every group.
  std::string group_;
  std::vector<std::size_t> record_ends_;
};

}  // namespace qiro
