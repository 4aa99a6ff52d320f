// A file that a run writes beside the report (--csv, --estimate, --tables): its records, each
// ended by LF, go to a temporary file in the same directory, which takes the file's name only
// when the output is complete. A run that fails before then never leaves a partial file under
// that name, nor an older one. A name that is a link stands for the file it leads to, which
// the complete output replaces: the link stays, even one that leads to no file yet. A stream
// (a terminal, a pipe, a device, a descriptor such as /dev/stdout) cannot be replaced: it is
// written as it stands, and never removed (output_target.hpp).
//
// The output is opened before the run writes anything, so that a directory that is missing or
// may not be written stops the run at once; a named pipe is opened without waiting for a
// reader, and one that has none stops the run at once too, rather than hold it (and the lock
// of its report) after the solve.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "driver/output_target.hpp"
#include "driver/termination_signals.hpp"
#include "report/record_sink.hpp"

namespace qiro {

class OutputFile : public OutputSink {
 public:
  // Names the file; nothing is looked at or created until it is opened.
  explicit OutputFile(std::string name);
  // Removes the temporary file of an output that was not completed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside the file, or opens the stream. Throws RunTimeError
  // F6414 (OPEN) when the temporary file cannot be created (no such directory, no permission),
  // the stream cannot be opened or written, or a named pipe has no reader.
  void open();

  // Throws RunTimeError F6422 (WRITE) when the record cannot be written.
  void write_record(std::string_view record) override;

  // Writes out the rest, closes the temporary file and gives it the file's name, replacing an
  // older file. Throws RunTimeError F6422 (WRITE, also when the name cannot be taken).
  void complete() override;

  // For a run that ends without completing this output: removes the temporary file and an
  // older regular file of that name, so that no stale result is left. Does nothing to an
  // output that was never opened, to a completed one, and to a stream.
  void discard();

 private:
  void open_stream();
  void open_descriptor();
  void create_temporary();
  [[noreturn]] void refuse_opening(const std::string& reason, int error_number);
  void write_out(std::string_view bytes);
  [[noreturn]] void fail(int error_number);
  void remove_temporary();

  static constexpr std::size_t kBufferSize = 1 << 16;
  std::string name_;                    // as the command line gives it, for the error reports
  std::optional<OutputTarget> target_;  // where the name leads, once opened
  std::string temporary_;               // beside the target; empty for a stream
  int fd_ = -1;
  bool completed_ = false;
  std::string buffer_;
  // The temporary file and the older file, removed should a termination signal end the run.
  RemovalOnTermination temporary_on_signal_;
  RemovalOnTermination older_on_signal_;
};

}  // namespace qiro
