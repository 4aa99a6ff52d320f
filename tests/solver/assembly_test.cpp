// Assembly of the global system on small hand-worked cases: trapezoidal rule with H = 1 and
// N = 4, so that AINT row 4 is (1/2, 1, 1, 1, 1/2) and row 4 of AINT^2 is (7/4, 3, 2, 1, 1/4).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <map>
#include <string>
#include <vector>
#include <cstring>

#include "base/run_end.hpp"
#include "solver/core_tables.hpp"
#include "solver/global_matrix/assembly.hpp"
#include "support/reference_products.hpp"

namespace qiro {
namespace {

constexpr std::int32_t N = 4;

using Row = std::map<std::int64_t, double>;

// One solve's tables for unknowns of the given orders, with AINT and XPOW built.
struct System {
  explicit System(const std::vector<std::int32_t>& orders)
      : MORD({Bounds{1, static_cast<std::int64_t>(orders.size())}}) {
    std::int32_t T = 0, MM = 1;
    for (std::size_t j = 0; j < orders.size(); ++j) {
      MORD(j + 1) = orders[j];
      T += orders[j];
      MM = std::max(MM, orders[j]);
    }
    const auto R = static_cast<std::int32_t>(orders.size());
    shape = make_shape(R, MM, N, T, (N + 1) * R + T, MORD);
    tables = create_tables(shape);
    for (std::int32_t c = 1; c <= T; ++c) {
      for (std::int32_t j = 1; j <= R; ++j) tables.BCODE(c, j) = -3.0;
    }
    INTMAT(N, 1.0, 1, tables.AINT);
    tables.AINT_pattern = scan_AINT(N, tables.AINT);
    build_XPOW(shape, tables);
  }

  // The non-zero entries of row r of C1, by column.
  Row row(std::int64_t r) const {
    Row entries;
    for (std::int64_t col = 1; col <= shape.NT; ++col) {
      if (tables.C1(r, col) != 0.0) entries[col] = tables.C1(r, col);
    }
    return entries;
  }

  Table<std::int32_t, 1> MORD;
  SystemShape shape{};
  CoreTables tables;
};

// Condition 1 for a single unknown of order m with BCOEF(1,1,d) = d + 2. Columns 1..m are
// y(A), y'(A), ...; columns m+1..m+5 hold the highest derivative at nodes 0..4.
struct ConditionCase {
  const char* name;
  double code;
  std::int32_t bnode;
  std::int32_t m;
  Row row;
};

TEST(ConditionRows, CodesAndNodes) {
  const Row value_at_B = {{1, 2}, {2, 8}, {3, 3.5}, {4, 6}, {5, 4}, {6, 2}, {7, 0.5}};
  const ConditionCase cases[] = {
      {"preset code adds nothing", -3.0, 0, 2, {}},
      {"integer part -2 adds nothing", -2.5, 0, 2, {}},
      {"value at A", 0.08888888f, 0, 2, {{1, 2}}},
      {"slope at B", 0.18888888f, N, 2, {{2, 3}, {3, 1.5}, {4, 3}, {5, 3}, {6, 3}, {7, 1.5}}},
      {"integer part 1 takes node N", 1.08888888, 0, 2, value_at_B},
      {"BNODE -1 is node N", 0.08888888, -1, 2, value_at_B},
      {"integer part 2 takes BNODE", 2.08888888, 0, 2, {{1, 2}}},
      {"0.0 adds order 0 five times", 0.0, 0, 2, {{1, 10}}},
      {"0.1 adds order 1 once, order 0 four times", 0.1, 0, 2, {{1, 8}, {2, 3}}},
      {"five digits at most", 0.123456, 0, 7, {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
      {"BNODE below -1 drops the terms", 0.08888888, -5, 2, {}},
      {"integer part 1 ignores BNODE", 1.08888888, -5, 2, value_at_B},
      {"two orders at an interior node", 0.01888888, 2, 2, {{1, 2}, {2, 7}, {3, 3}, {4, 5}, {5, 2}}},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    System system({c.m});
    system.tables.BCODE(1, 1) = c.code;
    system.tables.BNODE(1, 1) = c.bnode;
    for (int d = 0; d <= c.m; ++d) system.tables.BCOEF(1, 1, d) = d + 2;
    assemble_condition_rows(system.shape, system.tables);
    EXPECT_EQ(system.row(1), c.row);
  }
}

TEST(ConditionRows, InitialValueColumnsAdvancePastUnreadCodes) {
  System system({2, 2});
  system.tables.BCODE(1, 2) = 0.08888888;
  system.tables.BCOEF(1, 2, 0) = 5;
  assemble_condition_rows(system.shape, system.tables);
  EXPECT_EQ(system.row(1), (Row{{3, 5}}));
}

TEST(ConditionRows, CodesOutsideTheFormatAreRejected) {
  struct Case {
    double code;
    std::int32_t bnode;
    std::string message;
  };
  const Case cases[] = {
      {0.28888888, 0, "condition 1, unknown 1: bcode names order 2, mord is 2"},
      {-0.5, 0, "condition 1, unknown 1: bcode names a negative order"},
      {0.08888888, N + 1, "condition 1, unknown 1: bnode is above n"},
      {std::numeric_limits<double>::quiet_NaN(), 0,
       "condition 1, unknown 1: bcode is not a condition code"},
      {1e10, 0, "condition 1, unknown 1: bcode is not a condition code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    System system({2});
    system.tables.BCODE(1, 1) = c.code;
    system.tables.BNODE(1, 1) = c.bnode;
    try {
      assemble_condition_rows(system.shape, system.tables);
      ADD_FAILURE() << "not rejected";
    } catch (const RunRejected& rejection) {
      EXPECT_EQ(rejection.what(), c.message);
    }
  }
}

TEST(CollocationRows, TermsOfEveryOrderWithTheirPowers) {
  // y'' + y = 1, with the order-1 flag set to 2 (absent): the value term must still take
  // AINT^2, not AINT.
  System system({2});
  system.tables.KEQ(1, 1, 2) = 1;
  system.tables.KEQ(1, 1, 1) = 2;
  system.tables.KEQ(1, 1, 0) = 1;
  for (std::int32_t l = 0; l <= N; ++l) {
    for (int k = 0; k <= 2; ++k) system.tables.PEQ(1, 1, k, l) = 1;
  }
  assemble_collocation_rows(system.shape, system.tables);
  EXPECT_EQ(system.row(system.shape.EQROW(1) + 4),
            (Row{{1, 1}, {2, 4}, {3, 1.75}, {4, 3}, {5, 2}, {6, 1}, {7, 1.25}}));
  // At node 0 the row states the equation with the derivatives at A.
  EXPECT_EQ(system.row(system.shape.EQROW(1)), (Row{{1, 1}, {3, 1}}));
}

TEST(CollocationRows, OrderZeroUnknownTakesItsValuesDirectly) {
  System system({0, 1});
  system.tables.KEQ(2, 1, 0) = 1;
  for (std::int32_t l = 0; l <= N; ++l) system.tables.PEQ(2, 1, 0, l) = l + 1;
  assemble_collocation_rows(system.shape, system.tables);
  for (std::int32_t l = 0; l <= N; ++l) {
    EXPECT_EQ(system.row(system.shape.EQROW(2) + l),
              (Row{{system.shape.NDCOL(1) + l, l + 1.0}}));
  }
}

// The collocation rows as the loops are written: the power of AINT rebuilt from the identity
// for every pair (i,j) and advanced in every pass, row by row, column by column.
void reference_collocation_rows(const SystemShape& shape, CoreTables& tables) {
  const std::int32_t N = shape.N;
  Matrix APOW({Bounds{0, N}, Bounds{0, N}});
  NodeVector WRK({Bounds{0, N}});
  for (std::int32_t i = 1; i <= shape.R; ++i) {
    for (std::int32_t j = 1; j <= shape.R; ++j) {
      const std::int32_t m = shape.order(j);
      for (std::int32_t l = 0; l <= N; ++l) {
        for (std::int32_t p = 0; p <= N; ++p) APOW(l, p) = 0.0;
        APOW(l, l) = 1.0;
      }
      for (std::int32_t k = m; k >= 0; --k) {
        if (k <= m - 1) reference::RMULT(N, APOW, tables.AINT, WRK);
        if (tables.KEQ(i, j, k) != 1) continue;
        for (std::int32_t l = 0; l <= N; ++l) {
          const double a = tables.PEQ(i, j, k, l);
          const std::int64_t row = shape.EQROW(i) + l;
          for (std::int32_t p = 0; p <= N; ++p) {
            tables.C1(row, shape.NDCOL(j) + p) = tables.C1(row, shape.NDCOL(j) + p) + a * APOW(l, p);
          }
          for (std::int32_t q = k; q <= m - 1; ++q) {
            tables.C1(row, shape.IVCOL[j] + q) =
                tables.C1(row, shape.IVCOL[j] + q) + a * tables.XPOW(l, q - k);
          }
        }
      }
    }
  }
}

// Spacings of both signs (zeros of both signs in the powers), and coefficients that are not
// finite (a NaN in a term of the identity, an infinity in a term of the highest power), whose
// products with the zeros of the powers must be added like any other; with the pattern of AINT
// that the solve scans (its zero entries left out where that is exact) and without. The highest
// power is the square (formed from AINT, whose rows repeat the rows above) or the cube (from
// the square, in row groups).
TEST(CollocationRows, MatchTheLoopsAsWrittenBitForBit) {
  struct Case {
    double H;
    bool non_finite;
    bool scanned;
  };
  struct Orders {
    std::vector<std::int32_t> orders;
    std::int32_t highest;  // the unknown whose order-0 term takes the highest power
  };
  for (const Orders& shape_case : {Orders{{2, 0, 3}, 3}, Orders{{2, 1}, 1}}) {
    for (const auto [H, non_finite, scanned] :
         {Case{1.0 / 300, false, true}, Case{-0.01, false, true}, Case{1.0 / 300, true, true},
          Case{1.0 / 300, false, false}, Case{-0.01, true, false}}) {
      const std::int32_t n = 300;
      const std::vector<std::int32_t>& orders = shape_case.orders;
      const auto R = static_cast<std::int32_t>(orders.size());
      std::int32_t T = 0, MM = 1;
      Table<std::int32_t, 1> MORD({Bounds{1, R}});
      for (std::int32_t j = 1; j <= R; ++j) {
        MORD(j) = orders[j - 1];
        T += orders[j - 1];
        MM = std::max(MM, orders[j - 1]);
      }
      const SystemShape shape = make_shape(R, MM, n, T, (n + 1) * R + T, MORD);
      CoreTables fast = create_tables(shape);
      INTMAT(n, H, 2, fast.AINT);
      if (scanned) fast.AINT_pattern = scan_AINT(n, fast.AINT);
      build_XPOW(shape, fast);
      std::mt19937_64 engine(7);
      std::uniform_real_distribution<double> value(-2.0, 2.0);
      for (std::int32_t i = 1; i <= R; ++i) {
        for (std::int32_t j = 1; j <= R; ++j) {
          for (std::int32_t k = 0; k <= orders[j - 1]; ++k) {
            fast.KEQ(i, j, k) = (i + j + k) % 3 == 0 ? 2 : 1;
            for (std::int32_t l = 0; l <= n; ++l) fast.PEQ(i, j, k, l) = value(engine);
          }
        }
      }
      if (non_finite) {
        fast.PEQ(1, 1, 2, 5) = std::numeric_limits<double>::quiet_NaN();
        fast.PEQ(1, shape_case.highest, 0, 7) = std::numeric_limits<double>::infinity();
      }
      CoreTables literal = create_tables(shape);
      literal.AINT = fast.AINT;
      literal.XPOW = fast.XPOW;
      literal.KEQ = fast.KEQ;
      literal.PEQ = fast.PEQ;
      assemble_collocation_rows(shape, fast);
      reference_collocation_rows(shape, literal);
      EXPECT_EQ(std::memcmp(fast.C1.data(), literal.C1.data(), fast.C1.size() * sizeof(double)),
                0)
          << "R=" << R << " H=" << H << " non-finite " << non_finite << " scanned " << scanned;
    }
  }
}

// XPOW and the recovery of the derivatives as the loops are written: XPOW(l,k) the sum over p
// of XPOW(p,k-1)*AINT(l,p) on rows 1..N; each unknown's derivatives one VMULT after another,
// plus the initial values.
void reference_polynomials(const SystemShape& shape, CoreTables& tables) {
  for (std::int32_t l = 0; l <= shape.N; ++l) tables.XPOW(l, 0) = 1.0;
  for (std::int32_t k = 1; k <= shape.MM - 1; ++k) {
    for (std::int32_t l = 1; l <= shape.N; ++l) {
      for (std::int32_t p = 0; p <= shape.N; ++p) {
        tables.XPOW(l, k) = tables.XPOW(l, k) + tables.XPOW(p, k - 1) * tables.AINT(l, p);
      }
    }
  }
}
void reference_recovery(const SystemShape& shape, CoreTables& tables) {
  const std::int32_t N = shape.N;
  NodeVector VEC({Bounds{0, N}});
  NodeVector WRK({Bounds{0, N}});
  for (std::int32_t j = 1; j <= shape.R; ++j) {
    const std::int32_t m = shape.order(j);
    for (std::int32_t l = 0; l <= N; ++l) {
      VEC(l) = tables.RHS(shape.NDCOL(j) + l, 1);
      tables.YSOL(j, m, l) = VEC(l);
    }
    for (std::int32_t k = m - 1; k >= 0; --k) {
      reference::VMULT(N, tables.AINT, VEC, WRK);
      for (std::int32_t p = 0; p <= N; ++p) {
        VEC(p) = tables.RHS(shape.IVCOL[j] + k, 1) + VEC(p);
        tables.YSOL(j, k, p) = VEC(p);
      }
    }
  }
}

// Unknowns of mixed orders (the lower ones leave the side-by-side integration early), spacings
// of both signs, and a solution with an infinity in the highest derivative of one unknown, whose
// products with AINT's zeros must be NaN as in VMULT: XPOW and every YSOL entry bit for bit.
TEST(Recovery, MatchesTheLoopsAsWrittenBitForBit) {
  const std::int32_t n = 700;
  const std::vector<std::int32_t> orders = {2, 0, 3, 1, 3};
  const std::int32_t R = 5, MM = 3, T = 9;
  Table<std::int32_t, 1> MORD({Bounds{1, R}});
  for (std::int32_t j = 1; j <= R; ++j) MORD(j) = orders[j - 1];
  const SystemShape shape = make_shape(R, MM, n, T, (n + 1) * R + T, MORD);
  for (const double H : {1.0 / n, -0.01}) {
    for (const bool infinite : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "H " << H << " infinite " << infinite);
      CoreTables fast = create_tables(shape);
      INTMAT(n, H, 2, fast.AINT);
      fast.AINT_pattern = scan_AINT(n, fast.AINT);
      std::mt19937_64 engine(11);
      std::uniform_real_distribution<double> value(-2.0, 2.0);
      for (std::int64_t i = 1; i <= shape.NT; ++i) fast.RHS(i, 1) = value(engine);
      if (infinite) fast.RHS(shape.NDCOL(3) + 17, 1) = std::numeric_limits<double>::infinity();
      CoreTables literal = create_tables(shape);
      literal.AINT = fast.AINT;
      literal.RHS = fast.RHS;
      build_XPOW(shape, fast);
      reference_polynomials(shape, literal);
      EXPECT_EQ(std::memcmp(fast.XPOW.data(), literal.XPOW.data(),
                            fast.XPOW.size() * sizeof(double)), 0);
      recover_derivatives(shape, fast);
      reference_recovery(shape, literal);
      for (std::int32_t j = 1; j <= R; ++j) {
        for (std::int32_t k = 0; k <= orders[j - 1]; ++k) {
          for (std::int32_t l = 0; l <= n; ++l) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.YSOL(j, k, l)),
                      std::bit_cast<std::uint64_t>(literal.YSOL(j, k, l)))
                << "j " << j << " k " << k << " l " << l;
          }
        }
      }
    }
  }
}

TEST(PolynomialTable, ColumnsAreRepeatedIntegralsOfOne) {
  System system({3});
  const double expected[3][N + 1] = {{1, 1, 1, 1, 1}, {0, 1, 2, 3, 4}, {0, 0.5, 2, 4.5, 8}};
  for (int k = 0; k < 3; ++k) {
    for (std::int32_t l = 0; l <= N; ++l) EXPECT_EQ(system.tables.XPOW(l, k), expected[k][l]);
  }
  for (std::int32_t l = 0; l <= N; ++l) EXPECT_EQ(system.tables.XPOW(l, 3), 0.0);
}

}  // namespace
}  // namespace qiro
