// The decoding of a condition code BCODE(c,j) into the terms it names: one term per decimal
// digit read, each a derivative order of unknown j at the node that the code and BNODE(c,j)
// select, weighted by BCOEF(c,j,d).
#pragma once

#include <array>
#include <cstdint>

#include "solver/core_tables.hpp"

namespace qiro {

// One term of a condition: w times derivative d of unknown j at node s.
struct ConditionTerm {
  std::int32_t d;  // derivative order, 0..MORD(j)-1
  std::int32_t s;  // node: 0 is A itself, 1..N a node x(s); below -1 the term adds nothing
  double w;        // BCOEF(c,j,d)
};

// The terms of one code, in the order its digits are read; none for a code whose integer part
// is -2 or less, at most five.
struct ConditionCode {
  std::int32_t count = 0;
  std::array<ConditionTerm, 5> terms{};
};

// Decodes BCODE(c,j): integer part P truncated toward zero (P <= -2: no terms); then at most
// five decimal digits of the fraction, each one term, until a digit 8 or 9. The node is N when
// P = 1 or BNODE(c,j) = -1, else BNODE(c,j).
//   shape   in  sizes of the system (N, MORD)
//   tables  in  BCODE, BNODE, BCOEF as the problem definition left them
//   c       in  condition, 1..T
//   j       in  unknown, 1..R
// Throws RunRejected, naming the condition and the unknown, for a code without an integer
// part, a digit that is not an order 0..MORD(j)-1, and a node above N.
ConditionCode decode_condition_code(const SystemShape& shape, const ProblemTables& tables,
                                    std::int32_t c, std::int32_t j);

}  // namespace qiro
