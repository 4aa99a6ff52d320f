/*
 * Parses a CSV solution line by line into a list of records, then copies them into a
 * SolutionOnNodes. Form and order are checked during the first pass; the table is sized only
 * afterwards, from the last record, which gives the numbers of unknowns and nodes. Rejections go
 * through one failure routine that takes the line number from the reader's state, so that number
 * must be kept in step with the lines read.
 */
#include "driver/guess_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/run_end.hpp"

namespace qiro {

namespace {

// The cells of one record, split at the commas.
std::vector<std::string> cells_of(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // Without a further comma the count npos - start reaches past the end and substr cuts it to
    // the rest of the line. So "1,,2" gives three cells, the middle one empty, and an empty line
    // gives one empty cell.
    cells.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return cells;
    start = comma + 1;
  }
}

class GuessReader {
 public:
  explicit GuessReader(const std::string& name) : name_(name) {}
  SolutionOnNodes read();

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw RunRejected("--guess " + name_ + (line_ > 0 ? ":" + std::to_string(line_) : "") + ": " +
                      what);
  }
  double number(const std::string& cell) const {
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    // On an empty cell strtod stops at the terminator, so the end test alone would take it as 0.
    if (cell.empty() || *end != '\0') fail("'" + cell + "' is not a number");
    return value;
  }
  long index(const std::string& cell) const {
    // Nine digits give at most 999999999, which fits even a 32-bit long, so stol cannot overflow.
    if (cell.empty() || cell.size() > 9 || cell.find_first_not_of("0123456789") != std::string::npos) {
      fail("'" + cell + "' is not an index");
    }
    return std::stol(cell);
  }

  std::string name_;
  int line_ = 0;
};

// One record of the file: unknown j, node m, abscissa, its derivatives.
struct Record {
  long j;
  long m;
  double x;
  std::vector<double> values;
};

SolutionOnNodes GuessReader::read() {
  std::ifstream file(name_, std::ios::binary);
  if (!file) fail(std::string("cannot read the file: ") + std::strerror(errno));
  std::string text;
  if (!std::getline(file, text)) fail("the file is empty");
  line_ = 1;
  const std::vector<std::string> header = cells_of(text);
  if (header.size() < 4 || header[0] != "unknown" || header[1] != "node" || header[2] != "x") {
    fail("the header is not that of a solution written by --csv: unknown,node,x,d0,...");
  }
  const std::size_t orders = header.size() - 3;
  std::vector<Record> records;
  while (std::getline(file, text)) {
    ++line_;
    std::vector<std::string> cells = cells_of(text);
    if (cells.size() != header.size()) fail("a record of " + std::to_string(cells.size()) + " cells, the header has " + std::to_string(header.size()));
    Record record{index(cells[0]), index(cells[1]), number(cells[2]), {}};
    for (std::size_t k = 0; k < orders && !cells[3 + k].empty(); ++k) {
      record.values.push_back(number(cells[3 + k]));
    }
    if (record.values.empty()) fail("a record without values");
    // After j = 1, m = 4 only 1, 5 or 2, 0 may follow, and the first record must be 1, 0. Hence
    // the last record's j is the number of unknowns.
    const bool next_node = !records.empty() && record.j == records.back().j && record.m == records.back().m + 1;
    const bool next_unknown = (records.empty() ? record.j == 1 : record.j == records.back().j + 1) && record.m == 0;
    if (!next_node && !next_unknown) fail("the records are not in the order --csv writes them");
    records.push_back(std::move(record));
  }
  // Zero leaves the line number out of messages that concern the file as a whole.
  line_ = 0;
  if (records.empty()) fail("the file holds no records");
  SolutionOnNodes solution;
  const long R = records.back().j;
  const long n = records.back().m;
  if (static_cast<long>(records.size()) != R * (n + 1)) fail("the unknowns are not on the same nodes");
  solution.Y = Table<double, 3>({Bounds{1, R}, Bounds{0, static_cast<std::int64_t>(orders) - 1}, Bounds{0, n}});
  for (const Record& record : records) {
    // The record at node 0 sets the order of its unknown: values in d0, d1 and d2 give 2.
    if (record.m == 0) solution.MORD.push_back(static_cast<std::int32_t>(record.values.size()) - 1);
    if (record.j == 1) solution.x.push_back(record.x);
    for (std::size_t k = 0; k < record.values.size(); ++k) {
      solution.Y(record.j, static_cast<std::int64_t>(k), record.m) = record.values[k];
    }
  }
  return solution;
}

}  // namespace

SolutionOnNodes read_guess_file(const std::string& name) { return GuessReader(name).read(); }

}  // namespace qiro
