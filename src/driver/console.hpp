// The console: standard output with carriage control, and standard input for the pause.
//
// A console record is shown without its first character, which controls what replaces the
// line end of the record before it. That line end is kept pending until the next record (or
// the program end) decides it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "report/record_sink.hpp"

namespace qiro {

class Console : public RecordSink {
 public:
  Console(std::FILE* out, std::FILE* in) : out_(out), in_(in) {}

  // Writes one record, its first character taken as carriage control.
  void write_record(std::string_view record) override;

  // Writes text as it stands (the pause prompt, the stop message).
  void write_text(std::string_view text);

  // Writes CR LF when a line end is pending; the line end stays pending.
  void end_pending_line();

  // One line of the console input, without its line end (LF or CR LF). complete is false when
  // the line did not end within the characters a read may take; text then holds them.
  struct Line {
    std::string text;
    bool complete = true;
  };

  // Reads one line of the console input, taking at most LIMIT characters of it; the end of the
  // input ends the line, and at once gives an empty line.
  Line read_line(std::size_t limit);

  void flush();

 private:
  std::FILE* out_;
  std::FILE* in_;
  bool line_end_pending_ = false;
};

}  // namespace qiro
