// The shape of the global system and the tables of one solve, owned by the solve for the
// duration of its call.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/table.hpp"
#include "kernels/kernels.hpp"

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

// The shape of the global system for the given sizes, with IVCOL summed from MORD.
SystemShape make_shape(std::int32_t R, std::int32_t MM, std::int32_t N, std::int32_t T,
                       std::int32_t NT, const Table<std::int32_t, 1>& MORD);

// The shape of the same problem on n subintervals: a coarser grid of the estimate, or a mesh
// no larger than the order of a system that fits 32 bits.
SystemShape shape_on(const SystemShape& shape, std::int32_t n);

// One power AINT^t of the integration matrix as the collocation rows read it: the identity
// (t = 0, whose entries are formed where they are read), AINT itself (t = 1, when the product
// with the identity is bit for bit AINT), or a table of its own.
class AintPower {
 public:
  static AintPower identity() { return AintPower(Form::kIdentity, Matrix{}); }
  static AintPower aint_itself() { return AintPower(Form::kAint, Matrix{}); }
  static AintPower own_table(Matrix table) { return AintPower(Form::kOwnTable, std::move(table)); }

  bool is_identity() const { return form_ == Form::kIdentity; }
  bool is_aint_itself() const { return form_ == Form::kAint; }
  // The entries of the power: AINT's own for AINT itself, else the power's table. Not for the
  // identity.
  const Matrix& table(const Matrix& AINT) const { return form_ == Form::kAint ? AINT : table_; }

 private:
  enum class Form { kIdentity, kAint, kOwnTable };
  AintPower(Form form, Matrix table) : form_(form), table_(std::move(table)) {}
  Form form_;
  Matrix table_;
};

// The tables that pose a problem, as PROBDEF writes them (probdef.hpp says what each entry
// means): the equations' flags, coefficients and right-hand sides, and the conditions' codes,
// coefficients, nodes and values.
struct ProblemTables {
  Table<std::int32_t, 3> KEQ;   // (1:R, 1:R, 0:MM)
  Table<double, 4> PEQ;         // (1:R, 1:R, 0:MM, 0:N)
  Table<double, 2> FEQ;         // (1:R, 0:N)
  Table<double, 2> BCODE;       // (1:T, 1:R)
  Table<double, 3> BCOEF;       // (1:100, 1:100, 0:MM)
  Table<double, 1> BVAL;        // (1:T)
  Table<std::int32_t, 2> BNODE; // (1:T, 1:100)
};

// Every table of one solve: the problem tables, the tables of the global system and the
// solution.
struct CoreTables : ProblemTables {
  Matrix C1;                    // (1:NT, 1:NT)
  Matrix RHS;                   // (1:NT, 1:1)
  Matrix AINT;                  // (0:N, 0:N)
  Matrix XPOW;                  // (0:N, 0:MM)
  // APOW[t] = AINT^t, formed once by repeated right multiplication and kept for every pair
  // (i,j) while the collocation rows are built; powers are added as they are first needed.
  std::vector<AintPower> APOW;
  Table<double, 3> YSOL;        // (1:R, 0:MM, 0:N)
  NodeVector VEC;               // (0:N)
  NodeVector WRK;               // (0:N)
  // The spans of AINT's columns and whether its entries are finite (scan_AINT), noted by
  // INTMAT as it builds AINT, for the products that leave out its zero entries; when it is
  // empty, they take every term.
  AintPattern AINT_pattern;
};

// The system a solve forms: the global matrix C1, or the sparse system of the local rules of
// AINT, which needs neither C1 nor AINT.
enum class SolvePath { kGlobalMatrix, kLocalRules };

// Creates the problem tables, zero, in the order above. Throws RunTimeError F6773 when
// storage for them cannot be obtained.
ProblemTables create_problem_tables(const SystemShape& shape);

// Creates the other tables of the solve, zero, in the order above, beside the problem tables
// it is given; for the local-rule path C1, RHS, AINT, XPOW, VEC and WRK stay empty. Throws
// RunTimeError F6773 when storage for them cannot be obtained.
CoreTables create_solve_tables(const SystemShape& shape, ProblemTables problem, SolvePath path);

// Every table of the solve, zero: create_problem_tables, then create_solve_tables.
CoreTables create_tables(const SystemShape& shape,
                         SolvePath path = SolvePath::kGlobalMatrix);

}  // namespace qiro
