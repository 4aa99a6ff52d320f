// A file that a run writes beside the report (--csv, --estimate, --tables): its records, each
// ended by LF, go to a temporary file in the same directory, which takes the file's name only
// when the output is complete. A run that fails before then never leaves a partial file under
// that name, nor an older one.
#pragma once

#include <string>
#include <string_view>

#include "report/record_sink.hpp"

namespace qiro {

class OutputFile : public OutputSink {
 public:
  // Names the file; nothing is created until the first record is written.
  explicit OutputFile(std::string name);
  // Removes the temporary file of an output that was not completed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws RunTimeError F6414 (OPEN) when the temporary file cannot be created beside the
  // file, F6422 (WRITE) when it cannot be written.
  void write_record(std::string_view record) override;

  // Writes out the rest, closes the temporary file and gives it the file's name, replacing an
  // older file. Throws RunTimeError F6414 or F6422 (WRITE also when the name cannot be taken).
  void complete() override;

  // For a run that ends without completing this output: removes the temporary file and any
  // older file of that name, so that no stale result is left. Does nothing once completed.
  void discard();

 private:
  void create_temporary();
  void write_out(std::string_view bytes);
  [[noreturn]] void fail(int error_number);
  void remove_temporary();

  static constexpr std::size_t kBufferSize = 1 << 16;
  std::string name_;
  std::string temporary_;
  int fd_ = -1;
  bool completed_ = false;
  std::string buffer_;
};

}  // namespace qiro
