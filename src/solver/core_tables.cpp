// The shape of the global system and the creation of the tables of one solve.
#include "solver/core_tables.hpp"

#include <new>
#include <utility>

#include "base/limits.hpp"
#include "base/run_end.hpp"

namespace qiro {

SystemShape make_shape(std::int32_t R, std::int32_t MM, std::int32_t N, std::int32_t T,
                       std::int32_t NT, const Table<std::int32_t, 1>& MORD) {
  // Keeps the address of MORD, not a copy, so that table must outlive the shape. The vector has R
  // + 1 entries so that j indexes it directly; entry 0 is unused.
  SystemShape shape{R, MM, N, T, NT, &MORD, std::vector<std::int64_t>(R + 1)};
  std::int64_t column = 1;
  for (std::int32_t j = 1; j <= R; ++j) {
    // Running sum: MORD = (2, 1, 3) gives IVCOL 1, 3, 4.
    shape.IVCOL[j] = column;
    column += MORD(j);
  }
  return shape;
}

SystemShape shape_on(const SystemShape& shape, std::int32_t n) {
  // One row per equation and node plus one per condition: n = 10, R = 2, T = 3 gives 25. The sum
  // is formed in 64 bits, but the result must fit 32.
  const auto nt = static_cast<std::int32_t>((std::int64_t{n} + 1) * shape.R + shape.T);
  return make_shape(shape.R, shape.MM, n, shape.T, nt, *shape.MORD);
}

ProblemTables create_problem_tables(const SystemShape& shape) {
  const std::int32_t R = shape.R, MM = shape.MM, N = shape.N, T = shape.T;
  try {
    // BCOEF and BNODE take fixed maximum extents where the other tables follow R and T. If one
    // allocation fails, the tables already built are released before the error is rethrown as
    // F6773.
    return ProblemTables{
        .KEQ = Table<std::int32_t, 3>({Bounds{1, R}, Bounds{1, R}, Bounds{0, MM}}),
        .PEQ = Table<double, 4>({Bounds{1, R}, Bounds{1, R}, Bounds{0, MM}, Bounds{0, N}}),
        .FEQ = Table<double, 2>({Bounds{1, R}, Bounds{0, N}}),
        .BCODE = Table<double, 2>({Bounds{1, T}, Bounds{1, R}}),
        .BCOEF = Table<double, 3>(
            {Bounds{1, kMaxConditions}, Bounds{1, kMaxUnknowns}, Bounds{0, MM}}),
        .BVAL = Table<double, 1>({Bounds{1, T}}),
        .BNODE = Table<std::int32_t, 2>({Bounds{1, T}, Bounds{1, kMaxUnknowns}}),
    };
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                       "no storage for the tables of the solve");
  }
}

// Takes the problem tables by value: a caller that moves them in does not get them back when this
// throws.
CoreTables create_solve_tables(const SystemShape& shape, ProblemTables problem,
                               SolvePath path) {
  const std::int32_t R = shape.R, MM = shape.MM, N = shape.N;
  const bool global = path == SolvePath::kGlobalMatrix;
  const std::int32_t NT = global ? shape.NT : 0;
  // An upper bound of -1 makes the range 0..-1 empty, as NT = 0 does for 1..NT.
  const std::int32_t nodes = global ? N : -1;
  try {
    // Initialised by position, the base first, so the order must match the members of CoreTables;
    // swapping two Matrix entries would still compile. YSOL has full size on both paths.
    return CoreTables{
        std::move(problem),
        Matrix({Bounds{1, NT}, Bounds{1, NT}}),
        Matrix({Bounds{1, NT}, Bounds{1, 1}}),
        Matrix({Bounds{0, nodes}, Bounds{0, nodes}}),
        Matrix({Bounds{0, nodes}, Bounds{0, MM}}),
        {},
        Table<double, 3>({Bounds{1, R}, Bounds{0, MM}, Bounds{0, N}}),
        NodeVector({Bounds{0, nodes}}),
        NodeVector({Bounds{0, nodes}}),
        {},
    };
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                       "no storage for the tables of the solve");
  }
}

CoreTables create_tables(const SystemShape& shape, SolvePath path) {
  return create_solve_tables(shape, create_problem_tables(shape), path);
}

}  // namespace qiro
