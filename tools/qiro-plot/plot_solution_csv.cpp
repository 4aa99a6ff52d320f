// Reads the CSV that qiro writes with --csv a row at a time: the header row fixes the number of
// derivative columns, the rows of each unknown give its table, node by node.
#include "plot_solution_csv.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace qiro::plot {
namespace {

constexpr std::string_view header_start = "unknown,node,x";
constexpr std::size_t leading_cells = 3;  // unknown, node, x

// The cells of ROW, split at its commas.
std::vector<std::string_view> cells_of(std::string_view row) {
  std::vector<std::string_view> cells;
  for (std::size_t comma = row.find(','); comma != std::string_view::npos;
       comma = row.find(',')) {
    cells.push_back(row.substr(0, comma));
    row.remove_prefix(comma + 1);
  }
  cells.push_back(row);
  return cells;
}

// A count of the CSV (an unknown's number, a node): decimal digits only, SMALLEST..LARGEST.
std::int64_t read_count(std::string_view cell, std::int64_t smallest, std::int64_t largest,
                        std::string_view what) {
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (cell.empty() || cell[0] == '-' || error != std::errc() ||
      end != cell.data() + cell.size() || value < smallest || value > largest) {
    throw ReportError(quoted(cell) + " is not " + std::string(what));
  }
  return value;
}

// A number of the CSV, with its text; none for "inf", "-inf", "nan" (a gap in the curve).
PrintedField read_number(std::string_view cell) {
  double value = 0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (cell.empty() || error != std::errc() || end != cell.data() + cell.size()) {
    throw ReportError(quoted(cell) + " is not a number");
  }
  if (!std::isfinite(value)) return std::nullopt;
  return PrintedReal{value, std::string(cell)};
}

class SolutionCsvReader : public RecordReader {
 public:
  void read_record(std::size_t line, std::string_view record) override;
  Report finish(std::size_t lines) override;

 private:
  void read_header(std::string_view header);
  void read_row(std::string_view row);
  UnknownTable& table_of(std::int64_t unknown, std::int64_t node);
  void check_complete(const UnknownTable& table) const;
  static int highest_order(const std::vector<std::string_view>& cells);

  std::size_t orders_ = 0;  // derivative columns d0..dMM of the header
  std::optional<int> n_;    // N, from the rows of the first unknown
  Report report_{0, "", {}, Source::solution_csv};
};

void SolutionCsvReader::read_record(std::size_t line, std::string_view record) {
  if (line == 1) {
    read_header(record);
  } else {
    read_row(record);
  }
}

// The header row: "unknown,node,x", then "d0", "d1", ... up to the largest order of the run.
void SolutionCsvReader::read_header(std::string_view header) {
  const std::vector<std::string_view> cells = cells_of(header);
  if (!header.starts_with(header_start) || cells.size() == leading_cells) {
    throw ReportError("the header row " + quoted(header) +
                      " does not begin with \"unknown,node,x,d0\"");
  }
  for (std::size_t k = 0; k + leading_cells < cells.size(); ++k) {
    const std::string due = std::string("d").append(std::to_string(k));
    if (cells[k + leading_cells] != due) {
      throw ReportError("column " + std::to_string(k + leading_cells + 1) +
                        " of the header row is " + quoted(cells[k + leading_cells]) +
                        " where \"" + due + "\" is due: not the CSV that qiro writes");
    }
  }
  orders_ = cells.size() - leading_cells;
  if (orders_ > static_cast<std::size_t>(kMaxConditions) + 1) {
    throw ReportError("more derivative columns than a run has (d" +
                      std::to_string(kMaxConditions) + " at most)");
  }
}

// The highest order whose cell holds a value, when every cell below it holds one and every
// cell above it is empty.
int SolutionCsvReader::highest_order(const std::vector<std::string_view>& cells) {
  std::size_t values = 0;
  while (leading_cells + values < cells.size() && !cells[leading_cells + values].empty()) {
    ++values;
  }
  for (std::size_t k = values; leading_cells + k < cells.size(); ++k) {
    if (!cells[leading_cells + k].empty()) {
      throw ReportError("a value of order " + std::to_string(k) +
                        " above the empty cell of order " + std::to_string(values));
    }
  }
  if (values == 0) throw ReportError("a row without the value of order 0");
  return static_cast<int>(values) - 1;
}

void SolutionCsvReader::read_row(std::string_view row) {
  const std::vector<std::string_view> cells = cells_of(row);
  if (cells.size() != leading_cells + orders_) {
    throw ReportError("a row of " + std::to_string(cells.size()) +
                      " cells where the header has " + std::to_string(leading_cells + orders_));
  }
  const std::int64_t unknown = read_count(cells[0], 1, kMaxUnknowns, "an unknown's number");
  const std::int64_t node =
      read_count(cells[1], 0, static_cast<std::int64_t>(largest_system_order), "a node");
  UnknownTable& table = table_of(unknown, node);
  const int level = highest_order(cells);
  if (table.columns.empty()) {
    for (int k = 0; k <= level; ++k) {
      table.columns.push_back({k, column_label(table.unknown, k), {}});
    }
  } else if (level + 1 != static_cast<int>(table.columns.size())) {
    throw ReportError("values of orders 0.." + std::to_string(level) +
                      " where the rows before of unknown " + std::to_string(table.unknown) +
                      " hold 0.." + std::to_string(table.columns.size() - 1));
  }
  table.x.push_back(read_number(cells[2]));
  for (int k = 0; k <= level; ++k) {
    table.columns[k].values.push_back(read_number(cells[leading_cells + k]));
  }
}

// The table that the row of UNKNOWN at NODE continues: rows come unknown by unknown from 1,
// each with nodes 0..N in turn.
UnknownTable& SolutionCsvReader::table_of(std::int64_t unknown, std::int64_t node) {
  std::vector<UnknownTable>& tables = report_.tables;
  const std::int64_t due_unknown = tables.empty() ? 1 : tables.back().unknown;
  const auto due_node = static_cast<std::int64_t>(tables.empty() ? 0 : tables.back().x.size());
  if (!tables.empty() && unknown == due_unknown && node == due_node && (!n_ || node <= *n_)) {
    return tables.back();
  }
  if (node == 0 && unknown == (tables.empty() ? 1 : due_unknown + 1)) {
    if (!tables.empty()) {
      if (!n_) n_ = static_cast<int>(due_node) - 1;
      check_complete(tables.back());
    }
    tables.push_back({static_cast<int>(unknown), {}, {}});
    return tables.back();
  }
  throw ReportError("node " + std::to_string(node) + " of unknown " + std::to_string(unknown) +
                    " where node " + std::to_string(due_node) + " of unknown " +
                    std::to_string(due_unknown) +
                    (tables.empty() ? "" : " or node 0 of the next") + " is due");
}

// Every unknown has the rows of nodes 0..N.
void SolutionCsvReader::check_complete(const UnknownTable& table) const {
  if (table.x.size() != static_cast<std::size_t>(*n_) + 1) {
    throw ReportError("unknown " + std::to_string(table.unknown) + " has the rows of nodes 0.." +
                      std::to_string(table.x.size() - 1) + " where N=" + std::to_string(*n_));
  }
}

Report SolutionCsvReader::finish(std::size_t lines) {
  if (lines == 0) throw ReportError("the CSV is empty");
  if (report_.tables.empty()) throw ReportError("the CSV holds no rows after its header row");
  if (!n_) n_ = static_cast<int>(report_.tables.back().x.size()) - 1;
  check_complete(report_.tables.back());
  report_.n = *n_;
  return std::move(report_);
}

}  // namespace

bool starts_as_solution_csv(std::string_view text) {
  if (!text.starts_with(header_start)) return false;
  const std::string_view rest = text.substr(header_start.size());
  return rest.empty() || rest[0] == ',' || rest[0] == '\r' || rest[0] == '\n';
}

std::unique_ptr<RecordReader> solution_csv_reader() {
  return std::make_unique<SolutionCsvReader>();
}

Report read_solution_csv(std::string_view text) {
  return read_records(text, *solution_csv_reader(), solution_csv_limits);
}

}  // namespace qiro::plot
