// The tables of one solve, owned by TORVEX for the duration of its call, and the steps of the
// solve that work on them.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/kernels.hpp"
#include "kernels/table.hpp"

namespace qiro {

// Sizes and derived positions of the global system.
struct SystemShape {
  std::int32_t R;
  std::int32_t MM;
  std::int32_t N;
  std::int32_t T;
  std::int32_t NT;
  const Table<std::int32_t, 1>* MORD;
  // IVCOL(j): first initial-value column of unknown j, 1 + MORD(1) + ... + MORD(j-1).
  std::vector<std::int64_t> IVCOL;

  std::int64_t NDCOL(std::int32_t j) const { return T + 1 + std::int64_t{N + 1} * (j - 1); }
  std::int64_t EQROW(std::int32_t i) const { return T + 1 + std::int64_t{N + 1} * (i - 1); }
  std::int32_t order(std::int32_t j) const { return (*MORD)(j); }
};

SystemShape make_shape(std::int32_t R, std::int32_t MM, std::int32_t N, std::int32_t T,
                       std::int32_t NT, const Table<std::int32_t, 1>& MORD);

struct CoreTables {
  Table<std::int32_t, 3> KEQ;   // (1:R, 1:R, 0:MM)
  Table<double, 4> PEQ;         // (1:R, 1:R, 0:MM, 0:N)
  Table<double, 2> FEQ;         // (1:R, 0:N)
  Table<double, 2> BCODE;       // (1:T, 1:R)
  Table<double, 3> BCOEF;       // (1:100, 1:100, 0:MM)
  Table<double, 1> BVAL;        // (1:T)
  Table<std::int32_t, 2> BNODE; // (1:T, 1:100)
  Matrix C1;                    // (1:NT, 1:NT)
  Matrix RHS;                   // (1:NT, 1:1)
  Matrix AINT;                  // (0:N, 0:N)
  Matrix XPOW;                  // (0:N, 0:MM)
  // APOW[t-1] = AINT^t for t >= 1, formed once by repeated right multiplication and kept for
  // every pair (i,j) while the collocation rows are built; powers are added as they are first
  // needed. An empty table stands for AINT^1 when it is bit for bit AINT.
  std::vector<Matrix> APOW;
  Table<double, 3> YSOL;        // (1:R, 0:MM, 0:N)
  NodeVector VEC;               // (0:N)
  NodeVector WRK;               // (0:N)
};

// Creates the tables, zero, in the order above. Throws RunTimeError F6773 when storage for
// them cannot be obtained.
CoreTables create_tables(const SystemShape& shape);

// Builds XPOW(l,k) = AINT applied k times to the ones vector, for k = 0..MM-1.
void build_XPOW(const SystemShape& shape, CoreTables& tables);

// Adds the collocation rows of every equation at every node to C1.
void assemble_collocation_rows(const SystemShape& shape, CoreTables& tables);

// Adds the boundary-condition rows 1..T to C1. Throws RunRejected for a code that names an
// order the unknown does not have, or a node beyond N.
void assemble_condition_rows(const SystemShape& shape, CoreTables& tables);

}  // namespace qiro
