// The solution in full precision that qiro writes with --csv, read back: a header row
// "unknown,node,x,d0,d1,...,dMM", then one row per unknown (outer, from 1) and node (inner,
// from 0) holding j, l, the abscissa and derivatives 0..MORD(j) of unknown j at node l; the
// cells of orders above MORD(j) are empty. Every number is the shortest decimal that reads back
// as the same double; non-finite values are "inf", "-inf" and "nan".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/limits.hpp"
#include "plot_model.hpp"
#include "plot_records.hpp"

namespace qiro::plot {

namespace csv_size {

// The longest shortest decimal of a double that reads back as the same double: a sign, 17
// digits, the point, the letter e, the sign and three digits of the exponent.
inline constexpr std::uint64_t number = 24;

// A row: the unknown's number (at most kMaxUnknowns, three digits), the node (below
// largest_system_order, seven digits), x and MM + 1 values (MM at most kMaxConditions, since
// every MORD(j) is at most T), with their commas and CR LF.
inline constexpr std::uint64_t row =
    3 + 1 + 7 + 1 + number + (kMaxConditions + 1) * (1 + number) + 2;

// The header row: "unknown,node,x", then ",dk" for k = 0..MM, and CR LF.
inline constexpr std::uint64_t header = 14 + (kMaxConditions + 1) * 5 + 2;

}  // namespace csv_size

// The largest CSV qiro can write with --csv: one row per unknown and node, and R·(N+1) is below
// NT. About 21.5 GB.
inline constexpr std::uint64_t largest_solution_csv_size =
    largest_system_order * csv_size::row + csv_size::header;

// The bounds of the CSV, whose longest row has 2561 characters.
inline constexpr InputLimits solution_csv_limits = {4096, largest_solution_csv_size};
static_assert(csv_size::row - 2 <= solution_csv_limits.longest_record);

// True when TEXT begins with the header row of that CSV: its first three column names.
bool starts_as_solution_csv(std::string_view text);

// The reader of the CSV's records: a table per unknown with the columns of orders 0..MORD(j),
// every number with the digits the CSV holds; a non-finite value is an empty field.
std::unique_ptr<RecordReader> solution_csv_reader();

// Reads the CSV from its text (rows ending in LF or CR LF). Throws ReportError, naming the line,
// for a text that is not that CSV, is cut short or exceeds its bounds.
Report read_solution_csv(std::string_view text);

}  // namespace qiro::plot
