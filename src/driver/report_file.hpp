// The report file: records framed with CR LF, through a buffer of 1024 bytes.
//
// Connecting keeps an existing file as it is; the first record written cuts it to its start,
// so after a run that wrote a record the file holds exactly that run's records.
#pragma once

#include <string>
#include <string_view>

#include "report/record_sink.hpp"

namespace qiro {

class ReportFile : public RecordSink {
 public:
  // Opens or creates the file. Throws RunTimeError F6414 when it may not be opened or created.
  // A file that may only be read is connected for reading; writing to it is F6421.
  explicit ReportFile(std::string name);
  ~ReportFile() override;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Throws RunTimeError F6421 (read-only file) or F6422 (disk full, other write failures).
  void write_record(std::string_view record) override;

  // Writes out the buffer and closes the file; the same errors as write_record.
  void close();

 private:
  void write_out(std::string_view bytes);
  [[noreturn]] void fail_write(int error_number);

  static constexpr std::size_t kBufferSize = 1024;
  std::string name_;
  int fd_ = -1;
  bool read_only_ = false;
  bool written_ = false;
  std::string buffer_;
};

}  // namespace qiro
