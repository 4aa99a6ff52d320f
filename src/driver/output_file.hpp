// A file that a run writes beside the report (--csv, --estimate, --tables): its records, each
// ended by LF, go to a temporary file in the same directory, which takes the file's name only
// when the output is complete. A run that fails before then never leaves a partial file under
// that name, nor an older one. A name that is a link stands for the file it leads to. A
// stream (a terminal, a pipe, a device such as /dev/stdout) cannot be replaced: it is written
// as it stands, and never removed.
#pragma once

#include <string>
#include <string_view>

#include "report/record_sink.hpp"

namespace qiro {

class OutputFile : public OutputSink {
 public:
  // Names the file; nothing is looked at or created until the first record is written.
  explicit OutputFile(std::string name);
  // Removes the temporary file of an output that was not completed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws RunTimeError F6414 (OPEN) when the temporary file cannot be created beside the
  // file, or the stream cannot be opened; F6422 (WRITE) when it cannot be written.
  void write_record(std::string_view record) override;

  // Writes out the rest, closes the temporary file and gives it the file's name, replacing an
  // older file. Throws RunTimeError F6414 or F6422 (WRITE also when the name cannot be taken).
  void complete() override;

  // For a run that ends without completing this output: removes the temporary file and an
  // older regular file of that name, so that no stale result is left. Does nothing once
  // completed.
  void discard();

 private:
  void open_for_writing();
  void create_temporary();
  void write_out(std::string_view bytes);
  [[noreturn]] void fail(int error_number);
  void remove_temporary();

  static constexpr std::size_t kBufferSize = 1 << 16;
  std::string name_;       // as the command line gives it, for the error reports
  std::string target_;     // the file the name stands for
  std::string temporary_;  // beside the target; empty for a stream
  int fd_ = -1;
  bool completed_ = false;
  std::string buffer_;
};

}  // namespace qiro
