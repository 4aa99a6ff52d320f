/*
 * Table entries are filled with a NaN of a recognisable bit pattern before the problem definition
 * runs, and those that the assembly reads are tested afterwards. The marking must come first,
 * since it overwrites what the tables hold. An entry that the definition skipped then ends the run
 * under its own name instead of spreading a NaN through the system. Entries that no equation or
 * condition uses may keep the marker.
 */
#include "solver/problem_entries.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/run_end.hpp"
#include "solver/condition_code.hpp"

namespace qiro {

namespace {

// The marker: exponent all ones, the quiet bit, and a payload that the processor's own NaNs
// (0x7FF8000000000000, 0xFFF8000000000000) do not have.
constexpr std::uint64_t kUnwrittenBits = 0x7FF80000DEADBEEF;

// True for the marker, whatever its sign (negating an entry flips the sign of a NaN too).
bool is_unwritten(double value) {
  // A negated marker, 0xFFF80000DEADBEEF, loses its top bit here and compares equal again.
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  return (std::bit_cast<std::uint64_t>(value) & ~kSignBit) == kUnwrittenBits;
}

// NAME(indices) as the problem writes it.
std::string entry_name(const char* name, std::initializer_list<std::int64_t> indices) {
  std::string text = name;
  char separator = '(';
  for (const std::int64_t index : indices) {
    text += separator;
    text += std::to_string(index);
    separator = ',';
  }
  text += ')';
  return text;
}

// Rejects VALUE, the entry NAME(indices), when it is unwritten or not finite.
void check_entry(double value, const char* name, std::initializer_list<std::int64_t> indices) {
  if (std::isfinite(value)) return;
  // The marker is itself a NaN, so it must be asked for first; otherwise it would be reported as
  // "is not a number".
  const char* what = is_unwritten(value) ? " was not written"
                     : std::isinf(value) ? " is infinite"
                                         : " is not a number";
  throw RunRejected(entry_name(name, indices) + what);
}

void check_coefficients(const SystemShape& shape, const ProblemTables& tables) {
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      for (std::int32_t k = 0; k <= shape.order(j); ++k) {
        // A coefficient whose flag is not 1 enters no equation, so it may stay unwritten.
        if (tables.KEQ(i, j, k) != 1) continue;
        for (std::int32_t l = 0; l <= shape.N; ++l) {
          check_entry(tables.PEQ(i, j, k, l), "PEQ", {i, j, k, l});
        }
      }
    }
  }
}

void check_right_hand_sides(const SystemShape& shape, const ProblemTables& tables) {
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t l = 0; l <= shape.N; ++l) check_entry(tables.FEQ(i, l), "FEQ", {i, l});
  }
}

void check_conditions(const SystemShape& shape, const ProblemTables& tables) {
  for (std::int32_t c = 1; c <= shape.T; ++c) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      const ConditionCode code = decode_condition_code(shape, tables, c, j);
      for (std::int32_t t = 0; t < code.count; ++t) {
        const ConditionTerm& term = code.terms[t];
        // A term with a negative node is dropped, so its weight is not required.
        if (term.s >= 0) check_entry(term.w, "BCOEF", {c, j, term.d});
      }
    }
  }
  // A loop of its own, so that a bad weight of any condition is reported before a bad value.
  for (std::int32_t c = 1; c <= shape.T; ++c) check_entry(tables.BVAL(c), "BVAL", {c});
}

}  // namespace

void mark_unwritten_equation_entries(ProblemTables& tables) {
  const double marker = std::bit_cast<double>(kUnwrittenBits);
  tables.PEQ.fill(marker);
  tables.FEQ.fill(marker);
}

DeferredFill<double, 3> mark_unwritten_condition_weights(const SystemShape& shape,
                                                         ProblemTables& tables) {
  // The block filled at once has all orders but only the run's conditions and unknowns: with T =
  // 2, R = 2 and orders 0..1 it is 8 entries of the 20000 in BCOEF.
  const std::array<Bounds, 3> read{Bounds{1, shape.T}, Bounds{1, shape.R},
                                   tables.BCOEF.bounds(2)};
  return DeferredFill<double, 3>(tables.BCOEF, read, std::bit_cast<double>(kUnwrittenBits));
}

void check_problem_entries(const SystemShape& shape, const ProblemTables& tables) {
  check_coefficients(shape, tables);
  check_right_hand_sides(shape, tables);
  check_conditions(shape, tables);
}

}  // namespace qiro
