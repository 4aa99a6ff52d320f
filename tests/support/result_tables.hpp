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

// True when printed is exact rounded to the five digits of E12.5: within half a unit of the
// fifth significant digit (a tie may go either way), or within absolute of an exact zero.
bool matches_to_printed_digits(double printed, double exact, double absolute = 1e-12);

// The number of an E12.5 field such as ".12345E+01" or ".12345+101".
double field_value(const std::string& field);

}  // namespace qiro::testing
