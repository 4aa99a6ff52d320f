#include "driver/console.hpp"

namespace qiro {

namespace {

// What a record's carriage-control character writes before the rest of the record.
std::string_view carriage_control(char control, bool line_end_pending) {
  switch (control) {
    case '0':
      return line_end_pending ? "\r\n\r\n" : "\r\n";
    case '1':
      return "\r\n\f\r \r";
    case '+':
      return "\r";
    default:
      return line_end_pending ? "\r\n" : "";
  }
}

}  // namespace

void Console::write_record(std::string_view record) {
  const char control = record.empty() ? ' ' : record.front();
  write_text(carriage_control(control, line_end_pending_));
  if (!record.empty()) write_text(record.substr(1));
  line_end_pending_ = true;
}

void Console::write_text(std::string_view text) {
  // A console that cannot be written to loses the text; the run goes on.
  std::fwrite(text.data(), 1, text.size(), out_);
}

void Console::end_pending_line() {
  if (line_end_pending_) write_text("\r\n");
}

Console::Line Console::read_line(std::size_t limit) {
  flush();
  Line line;
  for (int c = std::fgetc(in_); c != EOF && c != '\n'; c = std::fgetc(in_)) {
    if (c == '\r') {
      const int next = std::fgetc(in_);
      if (next == '\n' || next == EOF) break;
      std::ungetc(next, in_);
    }
    if (line.text.size() == limit) {
      line.complete = false;
      break;
    }
    line.text.push_back(static_cast<char>(c));
  }
  return line;
}

void Console::flush() { std::fflush(out_); }

}  // namespace qiro
