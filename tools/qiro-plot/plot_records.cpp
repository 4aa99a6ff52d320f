// Cuts a text into records as it arrives, in pieces of any size, keeping at most one record
// that is not yet complete, and refuses a record or a text beyond the bounds.
#include "plot_records.hpp"

#include <array>
#include <string>

namespace qiro::plot {
namespace {

constexpr std::size_t piece_size = 1 << 16;

class RecordSplitter {
 public:
  RecordSplitter(RecordReader& reader, const InputLimits& limits)
      : reader_(reader), limits_(limits) {}

  // Takes the next PIECE of the text.
  void take(std::string_view piece);
  // Ends the text: its last record may lack its line feed.
  Report finish();

 private:
  void hand_on(std::string_view record);
  [[noreturn]] void refuse_long_record() const;

  RecordReader& reader_;
  InputLimits limits_;
  std::string partial_;  // the start of a record whose line feed has not come yet
  std::uint64_t bytes_ = 0;
  std::size_t line_ = 0;  // records handed on
};

void RecordSplitter::take(std::string_view piece) {
  bytes_ += piece.size();
  if (bytes_ > limits_.largest_text) {
    throw ReportError("more than " + std::to_string(limits_.largest_text) +
                      " bytes, more than qiro writes");
  }
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      // One character more than a record may still be the carriage return before its line end.
      if (partial_.size() + piece.size() > limits_.longest_record + 1) refuse_long_record();
      partial_.append(piece);
      return;
    }
    if (partial_.empty()) {
      hand_on(piece.substr(0, end));
    } else {
      partial_.append(piece.substr(0, end));
      hand_on(partial_);
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

Report RecordSplitter::finish() {
  if (!partial_.empty()) hand_on(partial_);
  return reader_.finish(line_);
}

void RecordSplitter::hand_on(std::string_view record) {
  if (record.ends_with('\r')) record.remove_suffix(1);
  if (record.size() > limits_.longest_record) refuse_long_record();
  ++line_;
  try {
    reader_.read_record(line_, record);
  } catch (const ReportError& error) {
    throw ReportError("line " + std::to_string(line_) + ": " + error.what());
  }
}

void RecordSplitter::refuse_long_record() const {
  throw ReportError("line " + std::to_string(line_ + 1) + " has more than " +
                    std::to_string(limits_.longest_record) +
                    " characters: no record that qiro writes is so long");
}

// Hands the rest of IN to SPLITTER, in pieces read into PIECE, and ends the text.
Report read_rest(std::istream& in, RecordSplitter& splitter, std::array<char, piece_size>& piece) {
  while (in) {
    in.read(piece.data(), piece.size());
    splitter.take(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) throw ReadError("cannot be read");
  return splitter.finish();
}

}  // namespace

Report read_records(std::string_view text, RecordReader& reader, const InputLimits& limits) {
  RecordSplitter splitter(reader, limits);
  splitter.take(text);
  return splitter.finish();
}

Report read_records(std::istream& in, RecordReader& reader, const InputLimits& limits,
                    std::string_view first) {
  RecordSplitter splitter(reader, limits);
  splitter.take(first);
  std::array<char, piece_size> piece{};
  return read_rest(in, splitter, piece);
}

}  // namespace qiro::plot
