// Reads back the CSV files that the program writes beside the report (--csv, --estimate).
#pragma once

#include <string>
#include <vector>

namespace qiro::testing {

// The records of a text whose lines end with LF; a text that does not end with one fails the
// calling test.
std::vector<std::string> csv_records(const std::string& text);

// The cells of one record, split at every comma.
std::vector<std::string> csv_cells(const std::string& record);

// The double that a cell reads as, wholly used up (std::from_chars: "inf" and "nan" included);
// a cell that is not a number fails the calling test.
double csv_number(const std::string& cell);

}  // namespace qiro::testing
