/*
 * Gathers the file's bytes into lines and turns each nonblank line into one finite double, kept in
 * file order with duplicates; the first bad line ends the reading by an exception.
 */
#include "driver/points_file.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/run_end.hpp"
#include "driver/input_file.hpp"

namespace qiro {

namespace {

// LINE without the blanks, tabs and CR at either side.
std::string_view trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  // For " 2.5\r" first is 1 and the last kept character is at 3, so the length is 3.
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Appends the number of line NUMBER (1 first) to POINTS, unless the line is blank.
void take_line(const std::string& name, std::string_view line, std::size_t number,
               std::vector<double>& points) {
  const std::string_view text = trimmed(line);
  if (text.empty()) return;
  double x = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x);
  // The parse stops without error after the 1 of "1 2" and accepts "inf" and "nan", hence the two
  // further tests.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(x)) {
    throw RunTimeError(ErrorNumber::kBadReal, Operation::Read, name,
                       "line " + std::to_string(number) + " of the points file is not a number");
  }
  points.push_back(x);
}

}  // namespace

std::vector<double> read_points_file(const std::string& name) {
  InputFile file(name);
  std::vector<double> points;
  std::string line;
  std::size_t number = 1;
  for (int byte = file.get(); byte >= 0; byte = file.get()) {
    if (byte != '\n') {
      line.push_back(static_cast<char>(byte));
      continue;
    }
    // Blank lines count too, so an error names the true line.
    take_line(name, line, number++, points);
    line.clear();
  }
  // Takes a last line that has no line feed; otherwise the line is empty and adds nothing.
  take_line(name, line, number, points);
  if (points.empty()) {
    throw RunTimeError(ErrorNumber::kEndOfFile, Operation::Read, name,
                       "the points file holds no abscissa");
  }
  return points;
}

}  // namespace qiro
