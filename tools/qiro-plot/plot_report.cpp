// Reads the result tables of a qiro report back from its text. The report is a sequence of
// fixed-layout records: the header block with the parameter echo, then per unknown function
// one to three column groups (a heading row, one data row per node with an empty record before
// every fifth node, a dashed line), then the closing line. Everything else where the tables
// would be is a stop message of the run.
#include "plot_report.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <utility>

#include "report/report_texts.hpp"

namespace qiro::plot {
namespace {

using namespace report_texts;

// Where the items of a heading column stand: three blanks, the letter, the unknown's number in
// I3, the label of the order, three blanks.
constexpr std::size_t heading_letter_at = 3;
constexpr std::size_t heading_number_at = heading_letter_at + kUnknownLetter.size();
constexpr std::size_t heading_label_at = heading_number_at + 3;
constexpr std::size_t heading_label_end = heading_label_at + kDerivativeLabels[0].size();

// True when RECORD is the list-directed record of TEXT: a blank, then TEXT.
bool is_list_record(std::string_view record, std::string_view text) {
  return record.size() == text.size() + 1 && record[0] == ' ' && record.substr(1) == text;
}

// Records of the header block and of the result banner that carry nothing the picture needs.
bool is_plain_record(std::string_view record) {
  for (const std::string_view text : kHeaderBanner) {
    if (is_list_record(record, text)) return true;
  }
  return is_list_record(record, kLargestOrderTitle) || is_list_record(record, "") ||
         is_list_record(record, kResultRule) || is_list_record(record, kResultTitle);
}

// The text after the formatted echo of TEXT (a blank, then TEXT) at the start of RECORD; none
// when RECORD does not start so.
std::optional<std::string_view> after_echo(std::string_view record, std::string_view text) {
  if (!record.starts_with(' ') || !record.substr(1).starts_with(text)) return std::nullopt;
  return record.substr(1 + text.size());
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The characters POS..POS+WIDTH-1 of LINE, blanks where the line is shorter.
std::string field_at(std::string_view line, std::size_t pos, std::size_t width) {
  std::string field(width, ' ');
  if (pos < line.size()) line.substr(pos, width).copy(field.data(), width);
  return field;
}

bool all_of_char(std::string_view s, char c) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}

bool is_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An integer field as printed (Iw): its value, or none for asterisks. Throws for other text.
std::optional<int> read_integer_field(std::string_view field) {
  const std::string_view text = trim(field);
  if (all_of_char(text, '*')) return std::nullopt;
  const std::string_view digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  int value = 0;
  if (digits.empty() || !is_digits(digits) ||
      std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
    throw ReportError(quoted(field) + " is not an integer field");
  }
  return value;
}

bool is_non_finite_text(std::string_view text) {
  if (!text.starts_with("1#")) return false;
  std::string_view name = text.substr(2);
  name = name.substr(0, name.find_last_not_of('.') + 1);
  return name == "INF" || name == "IND" || name == "SNAN" || name == "QNAN";
}

// The decimal text of the number -0.DIGITS·10^POINT (NEGATIVE) or +0.DIGITS·10^POINT:
// fixed notation while the decimal exponent lies in -5..15, exponent notation otherwise.
// DIGITS has no leading or trailing zeros.
std::string decimal_text(bool negative, const std::string& digits, int point) {
  std::string text = negative ? "-" : "";
  const int exponent = point - 1;
  const int length = static_cast<int>(digits.size());
  if (exponent < -5 || exponent > 15) {
    text += digits[0];
    if (length > 1) text.append(".").append(digits, 1);
    const std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    text.append(exponent < 0 ? "e-" : "e+").append(magnitude.size() < 2 ? "0" : "");
    text += magnitude;
  } else if (point <= 0) {
    text.append("0.").append(-point, '0').append(digits);
  } else if (point >= length) {
    text.append(digits).append(point - length, '0');
  } else {
    text.append(digits, 0, point).append(".").append(digits, point);
  }
  return text;
}

// The double nearest to a decimal text; a text beyond the range of doubles (a value printed
// rounded up past the largest double, or below the smallest) gives the nearest end of it.
double value_of(const std::string& text, int point) {
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = point > 0 ? std::numeric_limits<double>::max() : 0.0;
    if (text[0] == '-') value = -value;
  }
  return value;
}

// The exponent part of a real field: "E+01", "E-05" (two digits after the letter E), or
// "+101", "-100" (three digits, no letter); empty for the fixed form. Throws for anything else.
int read_exponent(std::string_view part, std::string_view field) {
  if (part.empty()) return 0;
  const bool letter = part[0] == 'E';
  if (letter) part.remove_prefix(1);
  const std::string_view digits = part.empty() ? part : part.substr(1);
  if (part.empty() || (part[0] != '+' && part[0] != '-') ||
      digits.size() != (letter ? 2u : 3u) || !is_digits(digits)) {
    throw ReportError(quoted(field) + " is not a real field");
  }
  int magnitude = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  return part[0] == '-' ? -magnitude : magnitude;
}

// One column group of a table while its rows are read: the table's index in the report and the
// table columns the group fills.
struct OpenGroup {
  std::size_t table;
  std::size_t first_column;
  std::size_t column_count;
  int rows = 0;
  std::size_t heading_line;
};

// The printed text of a field, empty when the field holds no number.
std::string printed_text(const PrintedField& field) { return field ? field->text : ""; }

struct HeadingColumn {
  int unknown;
  int order;
};

// The unknown and the derivative order of every column of a heading row.
std::vector<HeadingColumn> read_heading(std::string_view heading) {
  std::vector<HeadingColumn> columns;
  for (std::size_t pos = kHeadingStart.size(); pos < heading.size();
       pos += kHeadingColumnWidth) {
    if (columns.size() == kColumnsPerGroup) {
      throw ReportError("a heading row with more than four columns");
    }
    const std::string text = field_at(heading, pos, kHeadingColumnWidth);
    const std::string_view column = text;
    const std::string_view label =
        column.substr(heading_label_at, heading_label_end - heading_label_at);
    const auto found = std::find(kDerivativeLabels.begin(), kDerivativeLabels.end(), label);
    if (trim(column.substr(0, heading_letter_at)) != "" ||
        column.substr(heading_letter_at, kUnknownLetter.size()) != kUnknownLetter ||
        found == kDerivativeLabels.end() || trim(column.substr(heading_label_end)) != "") {
      throw ReportError("heading column " + quoted(trim(column)) +
                        " is not \"Y\", a number and a derivative label");
    }
    const std::optional<int> unknown = read_integer_field(
        column.substr(heading_number_at, heading_label_at - heading_number_at));
    if (!unknown) throw ReportError("a heading column without its unknown's number");
    columns.push_back({*unknown, static_cast<int>(found - kDerivativeLabels.begin())});
  }
  if (columns.empty()) throw ReportError("a heading row without columns");
  return columns;
}

// Walks the records of a report once, building the tables.
class ReportReader : public RecordReader {
 public:
  void read_record(std::size_t line, std::string_view record) override;
  Report finish(std::size_t lines) override;

 private:
  void read_group_record(std::string_view record);
  void open_group(std::string_view heading);
  void close_group();
  void read_data_row(std::string_view row);
  bool read_header_record(std::string_view record);
  [[noreturn]] void reject_record(std::string_view record) const;

  std::size_t line_ = 0;  // 1-based number of the record being read
  Report report_{};
  std::optional<int> n_;
  std::optional<int> mpt_;
  std::optional<std::string> mdl_;
  std::optional<OpenGroup> group_;
  bool closed_ = false;
};

Report ReportReader::finish(std::size_t lines) {
  if (group_) {
    throw ReportError("the table of unknown " +
                      std::to_string(report_.tables[group_->table].unknown) +
                      " is cut short: the report ends before the dashed line of the group "
                      "headed in line " + std::to_string(group_->heading_line));
  }
  if (report_.tables.empty()) {
    if (lines == 0) throw ReportError("the report is empty");
    if (mpt_ && *mpt_ < 0) {
      throw ReportError("the report holds no result tables: the run printed none (MPT=" +
                        std::to_string(*mpt_) + ")");
    }
    throw ReportError("the report holds no result tables");
  }
  if (!closed_) {
    throw ReportError("the report ends after line " + std::to_string(lines) +
                      " without its closing line: the run did not finish");
  }
  report_.n = *n_;
  report_.mdl = mdl_.value_or(std::string("?"));
  return std::move(report_);
}

void ReportReader::read_record(std::size_t line, std::string_view record) {
  line_ = line;
  if (group_) {
    read_group_record(record);
  } else if (closed_) {
    if (!record.empty()) throw ReportError("text after the closing line");
  } else if (record.starts_with(kHeadingStart)) {
    open_group(record);
  } else if (is_list_record(record, kClosingLine)) {
    closed_ = true;
  } else if (!read_header_record(record)) {
    reject_record(record);
  }
}

void ReportReader::read_group_record(std::string_view record) {
  if (record.empty()) return;
  if (record.size() == kTableEndDashes + 1 && record[0] == ' ' &&
      all_of_char(record.substr(1), '-')) {
    close_group();
  } else {
    read_data_row(record);
  }
}

// Reads a record of the header block or the result banner; false when it is none of them.
bool ReportReader::read_header_record(std::string_view record) {
  if (is_plain_record(record)) return true;
  // Echoes whose values the picture does not need (the interval is taken from the abscissae of
  // the data rows, which carry more digits).
  for (const std::string_view text :
       {kIntervalText, kEquationsText, kLargestOrderText, kConditionsText}) {
    if (after_echo(record, text)) return true;
  }
  if (const auto n = after_echo(record, kSubintervalsText)) {
    n_ = read_integer_field(*n);
  } else if (const auto mpt = after_echo(record, kPrintLevelText)) {
    mpt_ = read_integer_field(*mpt);
  } else if (const auto mdl = after_echo(record, kRuleText)) {
    read_integer_field(*mdl);
    mdl_ = std::string(trim(*mdl));
  } else {
    return false;
  }
  return true;
}

// A record that has no place in a report: before the first table it is the message with which
// the run stopped (a rejection in lower case, or the singular-system message).
void ReportReader::reject_record(std::string_view record) const {
  const std::string_view text = trim(record);
  const bool message = record.starts_with(' ') &&
                       (text == kSingularMessage ||
                        std::any_of(text.begin(), text.end(), [](char c) {
                          return c >= 'a' && c <= 'z';
                        }));
  if (message && report_.tables.empty()) {
    throw ReportError("the run stopped with the message " + quoted(text) +
                      ": the report holds no result tables");
  }
  throw ReportError(quoted(text) + " is not a record of a qiro report");
}

// Starts a column group: a new table when its first order is 0, else the next group of the
// table before it (orders 4.. or 8..).
void ReportReader::open_group(std::string_view heading) {
  const std::vector<HeadingColumn> columns = read_heading(heading);
  const int unknown = columns.front().unknown;
  const int first_order = columns.front().order;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (columns[k].unknown != unknown ||
        columns[k].order != first_order + static_cast<int>(k)) {
      throw ReportError("a heading row whose columns are not one unknown's consecutive orders");
    }
  }
  if (first_order == 0) {
    for (const UnknownTable& table : report_.tables) {
      if (table.unknown == unknown) {
        throw ReportError("a second table of unknown " + std::to_string(unknown));
      }
    }
    report_.tables.push_back({unknown, {}, {}});
  } else if (report_.tables.empty() || report_.tables.back().unknown != unknown ||
             static_cast<int>(report_.tables.back().columns.size()) != first_order ||
             first_order % kColumnsPerGroup != 0) {
    throw ReportError("a column group from order " + std::to_string(first_order) +
                      " that continues no table of unknown " + std::to_string(unknown));
  }
  UnknownTable& table = report_.tables.back();
  group_ = OpenGroup{report_.tables.size() - 1, table.columns.size(), columns.size(), 0, line_};
  for (const HeadingColumn& column : columns) {
    table.columns.push_back({column.order, column_label(unknown, column.order), {}});
  }
}

// Ends a column group at its dashed line: every group of the report has the N+1 rows of
// nodes 0..N.
void ReportReader::close_group() {
  const int rows = group_->rows;
  if (rows == 0) throw ReportError("a column group without data rows");
  if (!n_) n_ = rows - 1;
  if (rows != *n_ + 1) {
    throw ReportError("a column group with " + std::to_string(rows) + " rows where N=" +
                      std::to_string(*n_) + " needs " + std::to_string(*n_ + 1));
  }
  group_.reset();
}

// Reads the data row of the next node: node number, x, then one value per column of the group.
// The rows of a later group repeat the nodes and abscissae of the first.
void ReportReader::read_data_row(std::string_view row) {
  OpenGroup& group = *group_;
  UnknownTable& table = report_.tables[group.table];
  const std::size_t length = kDataRowStart + kDataFieldWidth * group.column_count;
  if (row.size() < length || trim(row.substr(length)) != "" || row[0] != ' ' || row[4] != ' ') {
    throw ReportError("not a data row of " + std::to_string(group.column_count) + " columns");
  }
  const std::optional<int> node = read_integer_field(row.substr(1, 3));
  if (node && *node != group.rows) {
    throw ReportError("node " + std::to_string(*node) + " where node " +
                      std::to_string(group.rows) + " is due");
  }
  const PrintedField x = read_real_field(row.substr(5, 12));
  if (group.first_column == 0) {
    table.x.push_back(x);
  } else if (static_cast<std::size_t>(group.rows) >= table.x.size() ||
             printed_text(x) != printed_text(table.x[group.rows])) {
    throw ReportError("x differs from the x of this node in the first column group");
  }
  for (std::size_t k = 0; k < group.column_count; ++k) {
    const std::size_t pos = kDataRowStart + kDataFieldWidth * k;
    if (row[pos] != ' ') throw ReportError("value fields not separated by a blank");
    table.columns[group.first_column + k].values.push_back(
        read_real_field(row.substr(pos + 1, kDataFieldWidth - 1)));
  }
  ++group.rows;
}

}  // namespace

PrintedField read_real_field(std::string_view field) {
  const std::string_view text = trim(field);
  if (all_of_char(text, '*') || is_non_finite_text(text)) return std::nullopt;
  const bool negative = text.starts_with('-');
  const std::string_view unsigned_text = text.substr(negative ? 1 : 0);
  const std::size_t point = unsigned_text.find('.');
  const std::size_t exponent_start =
      std::min(unsigned_text.find_first_of("E+-"), unsigned_text.size());
  const std::string_view whole = unsigned_text.substr(0, point);
  const std::string_view fraction =
      point < exponent_start ? unsigned_text.substr(point + 1, exponent_start - point - 1) : "";
  if (point == std::string_view::npos || point > exponent_start || !is_digits(whole) ||
      !is_digits(fraction) || whole.size() + fraction.size() == 0) {
    throw ReportError(quoted(field) + " is not a real field");
  }
  std::string digits = std::string(whole) + std::string(fraction);
  int decimal_point =
      static_cast<int>(whole.size()) + read_exponent(unsigned_text.substr(exponent_start), field);
  const std::size_t leading_zeros = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, leading_zeros);
  decimal_point -= static_cast<int>(leading_zeros);
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.empty()) return PrintedReal{0.0, "0"};
  std::string decimal = decimal_text(negative, digits, decimal_point);
  const double value = value_of(decimal, decimal_point);
  return PrintedReal{value, std::move(decimal)};
}

std::unique_ptr<RecordReader> report_reader() { return std::make_unique<ReportReader>(); }

Report read_report(std::string_view text) {
  return read_records(text, *report_reader(), report_limits);
}

Report read_report(std::istream& in, const InputLimits& limits) {
  return read_records(in, *report_reader(), limits);
}

}  // namespace qiro::plot
