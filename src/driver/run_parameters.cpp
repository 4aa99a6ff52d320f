/*
 * Reads a run's parameters and its two per-equation arrays in file order, and separately checks
 * them before the solve. Reading applies no range checks of its own: R sizes the arrays as soon as
 * it is read, and a bad value surfaces only in the check, which stops at the first rule broken.
 * Failed storage ends as a run error, a broken rule as a rejection.
 */
#include "driver/run_parameters.hpp"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "base/limits.hpp"
#include "base/run_end.hpp"

namespace qiro {

namespace {

Table<std::int32_t, 1> create_per_equation_array(std::int32_t R) {
  try {
    return Table<std::int32_t, 1>({Bounds{1, R}});
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoArrayStorage, Operation::Allocate, "", "no storage for the per-equation arrays");
  }
}

// Reads ARRAY(1), ..., ARRAY(R) as one list; an item's address is formed only when the list
// reaches it, so a large R costs nothing beyond the values the file holds.
void read_array(InputReader& reader, std::int32_t R, Table<std::int32_t, 1>& array) {
  // R is still unchecked here, so a negative one reads no items; cast directly, -1 would become a
  // huge count.
  const auto count = static_cast<std::size_t>(std::max(R, 0));
  reader.read_list(count, [&array](std::size_t i) -> InputReader::ListItem {
    return &array(static_cast<std::int64_t>(i) + 1);
  });
}

void reject(const std::string& text, std::string detail = "") {
  throw RunRejected(" " + text, std::move(detail));
}

}  // namespace

RunParameters read_run_parameters(InputReader& reader) {
  RunParameters p;
  reader.skip_record();
  const InputReader::ListItem parameters[] = {&p.R, &p.T, &p.MPT, &p.MDL, &p.N, &p.A, &p.B};
  reader.read_list(parameters);
  p.MORD = create_per_equation_array(p.R);
  p.MAUX = create_per_equation_array(p.R);
  reader.skip_record();
  read_array(reader, p.R, p.MORD);
  reader.skip_record();
  read_array(reader, p.R, p.MAUX);
  return p;
}

void check_run_parameters(const RunParameters& p) {
  if (p.MDL < 1 || p.MDL > 2) reject("mdl must be 1 or 2");
  if (p.N < 1) reject("n must be at least 1");
  if (p.R < 1 || p.R > kMaxUnknowns) reject("r must be from 1 to 100");
  // Summed in 64 bits, since two orders near 2^31 would already overflow 32.
  std::int64_t orders = 0;
  for (std::int32_t j = 1; j <= p.R; ++j) {
    if (p.MORD(j) < 0) reject("mord(" + std::to_string(j) + ") must not be negative");
    orders += p.MORD(j);
  }
  if (p.T > kMaxConditions) reject("t must be at most 100");
  // This also refuses a negative T, as the sum cannot be negative; orders 2 and 1 demand T = 3.
  if (p.T != orders) {
    reject("t must equal the sum of the orders mord",
           "T = " + std::to_string(p.T) + ", the orders sum to " + std::to_string(orders));
  }
  // The cubic rule weights four nodes, and N = 3 gives just nodes 0 to 3.
  if (p.MDL == 2 && p.N < 3) reject("mdl 2 needs n of at least 3");
}

}  // namespace qiro
