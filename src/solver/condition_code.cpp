/*
 * Unpacks a condition code digit by digit with floating-point arithmetic into a short list of
 * weighted derivative terms. Input that cannot be placed ends in RunRejected, its message opened
 * by the same prefix throughout.
 */
#include "solver/condition_code.hpp"

#include <cmath>
#include <string>

#include "base/run_end.hpp"

namespace qiro {

namespace {

std::string condition_prefix(std::int32_t c, std::int32_t j) {
  return "condition " + std::to_string(c) + ", unknown " + std::to_string(j) + ": ";
}

// The integer part of a condition code, truncated toward zero; rejects a code that has none.
std::int32_t integer_part(double code, std::int32_t c, std::int32_t j) {
  // Written as a negated comparison so that NaN is rejected too; the bound of 2^31 keeps the cast
  // below defined.
  if (!(std::fabs(code) < 2147483648.0)) {
    throw RunRejected(condition_prefix(c, j) + "bcode is not a condition code");
  }
  return static_cast<std::int32_t>(code);
}

// The node of a term: N for integer part 1 or BNODE = -1, otherwise BNODE itself.
std::int32_t condition_node(const SystemShape& shape, const ProblemTables& tables, std::int32_t P,
                            std::int32_t c, std::int32_t j) {
  const std::int32_t s = tables.BNODE(c, j);
  if (P == 1 || s == -1) return shape.N;
  if (s > shape.N) throw RunRejected(condition_prefix(c, j) + "bnode is above n");
  return s;
}

}  // namespace

ConditionCode decode_condition_code(const SystemShape& shape, const ProblemTables& tables,
                                    std::int32_t c, std::int32_t j) {
  ConditionCode decoded;
  const double code = tables.BCODE(c, j);
  const std::int32_t P = integer_part(code, c, j);
  if (P <= -2) return decoded;
  const std::int32_t m = shape.order(j);
  double rest = code - P;
  std::int32_t d = 0;
  for (int digit = 0; digit < 5; ++digit) {
    // Drops the digit just read and shifts the next one up: 0.25 gives 2, 5, 0, 0, 0, so trailing
    // zeros count as terms of order 0 unless an 8 or 9 ends the code.
    rest = (rest - d) * 10.0;
    d = static_cast<std::int32_t>(rest);
    if (d >= 8) break;
    // Negative digits come from a negative fraction: -0.5 has P = 0 and gives d = -5.
    if (d < 0) throw RunRejected(condition_prefix(c, j) + "bcode names a negative order");
    if (d >= m) {
      throw RunRejected(condition_prefix(c, j) + "bcode names order " + std::to_string(d) +
                        ", mord is " + std::to_string(m));
    }
    // Looked up only once a digit names a term, so BNODE is not checked for a code that starts
    // with 8 or 9.
    const std::int32_t s = condition_node(shape, tables, P, c, j);
    decoded.terms[decoded.count++] = ConditionTerm{d, s, tables.BCOEF(c, j, d)};
  }
  return decoded;
}

}  // namespace qiro
