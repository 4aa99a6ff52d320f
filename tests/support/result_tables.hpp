// Reads the result tables of a report back into numbers, for comparison with exact solutions.
#pragma once

#include <map>
#include <string>
#include <tuple>

namespace qiro::testing {

// Value of derivative k of unknown j at node l, keyed (j, k, l), as printed.
using PrintedValues = std::map<std::tuple<int, int, int>, double>;

// Parses every heading row and data row of the report's result tables.
PrintedValues printed_values(const std::string& report);

// The number of an E12.5 field such as ".12345E+01" or ".12345+101".
double field_value(const std::string& field);

}  // namespace qiro::testing
