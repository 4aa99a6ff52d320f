#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <omp.h>

#include "kernels/kernels.hpp"
#include "kernels/linsol/block_update.hpp"
#include "kernels/linsol/blocked.hpp"
#include "kernels/linsol/columns.hpp"
#include "kernels/linsol/upper_solves.hpp"
#include "kernels/simd.hpp"
#include "support/reference_condition.hpp"
#include "support/reference_linsol.hpp"

namespace qiro {
namespace {

// The threshold the core routine passes: 1.0E-12 in single precision, widened.
const double kEps = static_cast<double>(1.0e-12f);

Matrix square(std::int32_t nt) { return Matrix({Bounds{1, nt}, Bounds{1, nt}}); }
Matrix columns(std::int32_t nt, std::int32_t nrhs) {
  return Matrix({Bounds{1, nt}, Bounds{1, nrhs}});
}

// C1 from its rows as written on paper.
Matrix from_rows(const std::vector<std::vector<double>>& rows) {
  const auto nt = static_cast<std::int32_t>(rows.size());
  Matrix c1 = square(nt);
  for (std::int32_t i = 1; i <= nt; ++i) {
    for (std::int32_t j = 1; j <= nt; ++j) c1(i, j) = rows[i - 1][j - 1];
  }
  return c1;
}

// RHS with one right-hand side per inner vector.
Matrix from_columns(std::int32_t nt, const std::vector<std::vector<double>>& cols) {
  Matrix rhs = columns(nt, static_cast<std::int32_t>(cols.size()));
  for (std::int32_t l = 1; l <= static_cast<std::int32_t>(cols.size()); ++l) {
    for (std::int32_t i = 1; i <= nt; ++i) rhs(i, l) = cols[l - 1][i - 1];
  }
  return rhs;
}

bool same_bits(const Matrix& a, const Matrix& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct HandCase {
  std::string name;
  std::vector<std::vector<double>> c1_rows;
  std::vector<std::vector<double>> rhs;
  std::int32_t kwj;
  std::vector<std::vector<double>> solution;  // checked when kwj = 0
  double pivot_left_at_1_1;                   // C1(1,1) on return
};

TEST(Linsol, HandWorkedSystems) {
  const double below_one = 1.0 - std::ldexp(1.0, -53);
  const std::vector<HandCase> cases = {
      // The pivot row is scaled by the reciprocal: 49*(1/49) is just below 1.
      {"one unknown, two right-hand sides", {{49.0}}, {{49.0}, {98.0}}, 0,
       {{below_one}, {2.0 * below_one}}, 49.0},
      {"pivot exactly EPS fails", {{kEps}}, {{1.0}}, 1, {}, kEps},
      {"pivot exactly -EPS fails", {{-kEps}}, {{1.0}}, 1, {}, -kEps},
      {"pivot just above EPS passes", {{std::nextafter(kEps, 1.0)}}, {{0.0}}, 0, {{0.0}},
       std::nextafter(kEps, 1.0)},
      {"second pivot exactly EPS fails", {{1.0, 0.0}, {0.0, kEps}}, {{1.0, 1.0}}, 1, {}, 1.0},
      // |1| = |-1|: the lower row does not win, so C1(1,1) keeps the 1.
      {"tie keeps the upper row", {{1.0, 2.0}, {-1.0, 3.0}}, {{3.0, 2.0}}, 0, {{1.0, 1.0}}, 1.0},
      // The pivot of column 1 is 4 in row 2: rows 1 and 2 are exchanged first.
      {"exchange", {{2.0, 1.0}, {4.0, 3.0}}, {{3.0, 7.0}}, 0, {{1.0, 1.0}}, 4.0},
      {"zero matrix", {{0.0, 0.0}, {0.0, 0.0}}, {{1.0, 1.0}}, 1, {}, 0.0},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto nt = static_cast<std::int32_t>(c.c1_rows.size());
    const auto nrhs = static_cast<std::int32_t>(c.rhs.size());
    Matrix c1 = from_rows(c.c1_rows);
    Matrix rhs = from_columns(nt, c.rhs);
    std::int32_t kwj = -1;
    LINSOL(nt, nrhs, c1, rhs, kEps, kwj);
    EXPECT_EQ(kwj, c.kwj);
    if (c.kwj == 0) {
      EXPECT_EQ(c1(1, 1), c.pivot_left_at_1_1);
      for (std::int32_t l = 1; l <= nrhs; ++l) {
        for (std::int32_t i = 1; i <= nt; ++i) EXPECT_EQ(rhs(i, l), c.solution[l - 1][i - 1]);
      }
    }
  }
}

// Column 2 is zero: column 1 is eliminated (pivot 3 in row 3, exchanged with row 1, so the
// right-hand side becomes (12, 3, 6), then (12/3, 3 - 2*4, 6 - 1*4)), column 2 has no pivot.
TEST(Linsol, ZeroColumnStopsAtItsStep) {
  Matrix c1 = from_rows({{1.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {3.0, 0.0, 5.0}});
  Matrix rhs = from_columns(3, {{6.0, 3.0, 12.0}});
  std::int32_t kwj = -1;
  LINSOL(3, 1, c1, rhs, kEps, kwj);
  EXPECT_EQ(kwj, 1);
  EXPECT_EQ(rhs(1, 1), 4.0);
  EXPECT_EQ(rhs(2, 1), -5.0);
  EXPECT_EQ(rhs(3, 1), 2.0);
}

// A well-conditioned random matrix: entries in [-1, 1], a heavier diagonal.
Matrix random_matrix(std::int32_t nt, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  Matrix c1 = square(nt);
  for (std::int32_t j = 1; j <= nt; ++j) {
    for (std::int32_t i = 1; i <= nt; ++i) c1(i, j) = entry(gen);
  }
  return c1;
}

Matrix random_rhs(std::int32_t nt, std::int32_t nrhs, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  Matrix rhs = columns(nt, nrhs);
  for (std::int32_t l = 1; l <= nrhs; ++l) {
    for (std::int32_t i = 1; i <= nt; ++i) rhs(i, l) = entry(gen);
  }
  return rhs;
}

TEST(Linsol, SeveralRightHandSidesMatchSeparateCalls) {
  const std::int32_t nt = 23;
  const std::int32_t nrhs = 3;
  Matrix c1 = random_matrix(nt, 7);
  Matrix rhs = random_rhs(nt, nrhs, 8);
  Matrix together_c1 = c1;
  Matrix together = rhs;
  std::int32_t kwj = -1;
  LINSOL(nt, nrhs, together_c1, together, kEps, kwj);
  ASSERT_EQ(kwj, 0);
  for (std::int32_t l = 1; l <= nrhs; ++l) {
    Matrix alone_c1 = c1;
    Matrix alone = columns(nt, 1);
    for (std::int32_t i = 1; i <= nt; ++i) alone(i, 1) = rhs(i, l);
    LINSOL(nt, 1, alone_c1, alone, kEps, kwj);
    ASSERT_EQ(kwj, 0);
    for (std::int32_t i = 1; i <= nt; ++i) EXPECT_EQ(alone(i, 1), together(i, l)) << i << "," << l;
  }
}

// Matrices that exercise the pivot search: random entries, small integers (many exact ties
// of magnitude), rows growing downwards (an exchange at nearly every step), and two singular
// kinds that stop the elimination part-way: a zero column and a repeated row.
enum class Kind { kRandom, kTies, kExchanges, kZeroColumn, kRepeatedRow };

Matrix test_matrix(Kind kind, std::int32_t nt, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  std::uniform_int_distribution<int> small(-2, 2);
  Matrix c1 = square(nt);
  for (std::int32_t j = 1; j <= nt; ++j) {
    for (std::int32_t i = 1; i <= nt; ++i) {
      c1(i, j) = kind == Kind::kTies        ? small(gen)
                 : kind == Kind::kExchanges ? entry(gen) * i
                                            : entry(gen);
    }
  }
  const std::int32_t middle = (nt + 1) / 2;
  if (kind == Kind::kZeroColumn) {
    for (std::int32_t i = 1; i <= nt; ++i) c1(i, middle) = 0.0;
  }
  if (kind == Kind::kRepeatedRow && nt >= 2) {
    for (std::int32_t j = 1; j <= nt; ++j) c1(nt, j) = c1(middle, j);
  }
  return c1;
}

// Solves with the plain loops and with the blocked solver at the given block sizes and thread
// count; the flag and every bit of RHS (the solution, or the partial work of a failed solve)
// must agree.
void expect_same_as_reference(Kind kind, std::int32_t nt, std::int32_t nrhs,
                              const LinsolBlocking& blocking, int threads) {
  const Matrix c1 = test_matrix(kind, nt, 1000 + nt);
  const Matrix rhs = random_rhs(nt, nrhs, 2000 + nt);
  Matrix ref_c1 = c1;
  Matrix ref_rhs = rhs;
  std::int32_t ref_kwj = -1;
  reference::LINSOL(nt, nrhs, ref_c1, ref_rhs, kEps, ref_kwj);
  Matrix blocked_c1 = c1;
  Matrix blocked_rhs = rhs;
  std::int32_t kwj = -1;
  const int saved_threads = omp_get_max_threads();
  omp_set_num_threads(threads);
  linsol_blocked(nt, nrhs, blocked_c1, blocked_rhs, kEps, kwj, blocking);
  omp_set_num_threads(saved_threads);
  EXPECT_EQ(kwj, ref_kwj);
  EXPECT_TRUE(same_bits(blocked_rhs, ref_rhs));
}

struct BlockingCase {
  LinsolBlocking blocking;
  bool portable;  // the portable paths of the kernels only
  std::vector<std::int32_t> sizes;
};

TEST(Linsol, BlockedMatchesReferenceLoopsBitForBit) {
  // parallel_work = 0 puts every block update on all threads, however small.
  const std::vector<BlockingCase> cases = {
      {{.panel_width = 8, .leaf_width = 1, .parallel_work = 0}, false, {1, 2, 7, 8, 9, 29}},
      {{.panel_width = 8, .leaf_width = 8, .parallel_work = 0}, false, {7, 8, 9, 29}},
      {{.panel_width = 16, .leaf_width = 4, .parallel_work = 0}, false, {15, 16, 17, 53}},
      {{.panel_width = 16, .leaf_width = 4, .parallel_work = 0}, true, {15, 16, 17, 53}},
      {{.panel_width = 24, .leaf_width = 5, .parallel_work = 0}, false, {23, 24, 25, 77}},
      {LinsolBlocking{}, false, {2, 255, 256, 257, 530}},
      {LinsolBlocking{}, true, {2, 257, 530}},
  };
  const std::vector<Kind> kinds = {Kind::kRandom, Kind::kTies, Kind::kExchanges,
                                   Kind::kZeroColumn, Kind::kRepeatedRow};
  for (const BlockingCase& c : cases) {
    for (const std::int32_t nt : c.sizes) {
      for (const Kind kind : kinds) {
        for (const int threads : {1, 4}) {
          SCOPED_TRACE(::testing::Message()
                       << "panel " << c.blocking.panel_width << " leaf " << c.blocking.leaf_width
                       << " portable " << c.portable << " NT " << nt << " kind "
                       << static_cast<int>(kind) << " threads " << threads);
          std::optional<simd::PortablePathsOnly> portable;
          if (c.portable) portable.emplace();
          expect_same_as_reference(kind, nt, kind == Kind::kRandom ? 3 : 1, c.blocking, threads);
        }
      }
    }
  }
}

// Teams of every size from 2 divide while a panel is factored ahead; without look-ahead they
// stay whole. Either way, and for every division, the bits are those of the plain loops; tasks
// of two tiles' width make many tasks of every update.
TEST(Linsol, LookAheadMatchesReferenceLoopsBitForBit) {
  const std::vector<Kind> kinds = {Kind::kRandom, Kind::kExchanges, Kind::kZeroColumn,
                                   Kind::kRepeatedRow};
  for (const bool look_ahead : {true, false}) {
    for (const int threads : {2, 3, 5, 8}) {
      for (const std::int32_t nt : {17, 40, 95}) {
        for (const Kind kind : kinds) {
          SCOPED_TRACE(::testing::Message() << "look-ahead " << look_ahead << " threads "
                                            << threads << " NT " << nt << " kind "
                                            << static_cast<int>(kind));
          const LinsolBlocking blocking{.panel_width = 16,
                                        .leaf_width = 4,
                                        .task_columns = 12,
                                        .parallel_work = 0,
                                        .look_ahead = look_ahead};
          expect_same_as_reference(kind, nt, 2, blocking, threads);
        }
      }
    }
  }
}

// The block sizes that LINSOL takes for systems of every order, on systems just over two of
// their panels, on one thread and on four.
TEST(Linsol, BlockSizesOfEveryOrderMatchReferenceLoopsBitForBit) {
  for (const std::int64_t order : {100, 1500, 1501, 3000, 3001, 10200}) {
    const LinsolBlocking blocking = linsol_blocking(order);
    const auto nt = static_cast<std::int32_t>(2 * blocking.panel_width + 3);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << "blocks of order " << order << " NT " << nt
                                        << " threads " << threads);
      expect_same_as_reference(Kind::kExchanges, nt, 1, blocking, threads);
    }
  }
}

// The product kernel against the plain chains c := c - a(i,p)*b(p,j), p ascending, for blocks
// whose sizes fall on and off its tiles and its pairs of strips, with the widest kernel the
// processor has (AVX-512, where a full strip may be left over for the AVX2 tile), the AVX2
// kernel and neither.
TEST(Linsol, ProductKernelMatchesPlainChains) {
  struct Shape {
    Index m, n, kc;
  };
  const std::vector<Shape> shapes = {{8, 6, 5},   {1, 1, 1},    {13, 7, 0}, {17, 13, 33},
                                     {130, 25, 9}, {24, 6, 3}, {200, 12, 17}};
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  const auto random_block = [&](Index rows, Index cols) {
    std::vector<double> block(static_cast<std::size_t>(rows * cols));
    for (double& v : block) v = entry(gen);
    return block;
  };
  enum class Paths { kWidest, kAvx2, kPortable };
  for (const Shape& shape : shapes) {
    for (const Paths paths : {Paths::kWidest, Paths::kAvx2, Paths::kPortable}) {
      SCOPED_TRACE(::testing::Message() << shape.m << "x" << shape.n << "x" << shape.kc
                                        << " paths " << static_cast<int>(paths));
      std::optional<simd::Avx2PathsOnly> avx2;
      if (paths == Paths::kAvx2) avx2.emplace();
      std::optional<simd::PortablePathsOnly> portable;
      if (paths == Paths::kPortable) portable.emplace();
      const Index ld = shape.m + 3;  // leading dimension of A and C; B has kc + 2
      const std::vector<double> a = random_block(ld, shape.kc);
      const std::vector<double> b = random_block(shape.kc + 2, shape.n);
      std::vector<double> c = random_block(ld, shape.n);
      std::vector<double> expected = c;
      for (Index j = 0; j < shape.n; ++j) {
        for (Index i = 0; i < shape.m; ++i) {
          double& e = expected[static_cast<std::size_t>(i + j * ld)];
          for (Index p = 0; p < shape.kc; ++p) {
            e = e - a[static_cast<std::size_t>(i + p * ld)] *
                        b[static_cast<std::size_t>(p + j * (shape.kc + 2))];
          }
        }
      }
      const Index stride = shape.kc * block_update::kTileColumns;
      std::vector<double> packed_a(
          static_cast<std::size_t>(block_update::packed_size(shape.m, shape.kc)));
      std::vector<double> packed_b(static_cast<std::size_t>(
          (shape.n + block_update::kTileColumns - 1) / block_update::kTileColumns * stride));
      block_update::pack_strips(shape.m, shape.kc, a.data(), ld, packed_a.data());
      block_update::pack_tiles(shape.kc, shape.n, b.data(), shape.kc + 2, packed_b.data(), stride);
      block_update::subtract_products(shape.m, shape.n, shape.kc, packed_a.data(),
                                      block_update::kStripRows * shape.kc, packed_b.data(),
                                      stride, c.data(), ld);
      EXPECT_EQ(std::memcmp(c.data(), expected.data(), c.size() * sizeof(double)), 0);
    }
  }
}

// The largest magnitude, the first position among equals, NaN never taken; with and without
// AVX2, across lane boundaries and in the tail.
TEST(Linsol, LargestEntryIsTheFirstAmongEquals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> x;
    Index position;
  };
  const std::vector<Case> cases = {
      {{1.0, -3.0, 3.0, 2.0}, 1},
      {{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, -1},
      {{0.0, -0.0}, -1},
      {{nan, 1.0, nan, -1.0, nan}, 1},
      {{2.0, 1.0, 1.0, 1.0, -2.0, 2.0, 2.0}, 0},
      {{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 4.0, 1.0, -4.0}, 9},
      {{0.5, 0.25, 0.5, 0.25, 0.5, 0.25, 0.5, 0.25, 0.75}, 8},
      {{0.0, 0.0, 0.0, 5.0, 5.0, -5.0, 5.0, 0.0}, 3},
  };
  for (const Case& c : cases) {
    for (const bool portable_only : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "case " << &c - cases.data() << " portable "
                                        << portable_only);
      std::optional<simd::PortablePathsOnly> portable;
      if (portable_only) portable.emplace();
      const columns::Largest found =
          columns::find_largest(static_cast<Index>(c.x.size()), c.x.data());
      EXPECT_EQ(found.position, c.position);
      if (c.position >= 0) {
        EXPECT_EQ(found.value, c.x[static_cast<std::size_t>(c.position)]);
      }
    }
  }
}

// The 1-norm condition number of diag(1, 2, 4) is ||A||_1*||A^-1||_1 = 4*1. Its factors are the
// matrix itself, and the estimate finds the largest column of the inverse at its first step
// (the unit vector of the first node), so it is exact.
TEST(Linsol, ConditionOfADiagonalMatrixIsExact) {
  const Matrix c1 = from_rows({{1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, 4.0}});
  Matrix factors = c1;
  Matrix rhs = from_columns(3, {{1.0, 1.0, 1.0}});
  const double anorm = matrix_one_norm(3, c1);
  EXPECT_EQ(anorm, 4.0);
  std::int32_t kwj = -1;
  double condition = -1;
  linsol_with_condition(3, 1, factors, rhs, kEps, kwj, anorm, condition);
  ASSERT_EQ(kwj, 0);
  EXPECT_EQ(condition, 4.0);
  EXPECT_EQ(rhs(2, 1), 0.5);
  EXPECT_EQ(rhs(3, 1), 0.25);
}

// The norm, the estimate from LINSOL's factors and the solve that carries the estimate's first
// solves, against the plain loops of the estimate: the same bits for every size and thread count
// (the norm shares its columns out among threads); a singular system leaves the estimate alone
// and RHS as LINSOL leaves it.
TEST(Linsol, ConditionEstimateMatchesPlainLoopsBitForBit) {
  const std::vector<Kind> kinds = {Kind::kRandom, Kind::kExchanges, Kind::kZeroColumn};
  for (const std::int32_t nt : {1, 2, 3, 17, 300, 1100}) {
    for (const Kind kind : kinds) {
      const Matrix c1 = test_matrix(kind, nt, 3000 + nt);
      const Matrix rhs = random_rhs(nt, 1, 4000 + nt);
      const double reference_norm = reference::matrix_one_norm(nt, c1);
      Matrix linsol_c1 = c1;
      Matrix linsol_rhs = rhs;
      std::int32_t linsol_kwj = -1;
      LINSOL(nt, 1, linsol_c1, linsol_rhs, kEps, linsol_kwj);
      const double reference_condition =
          linsol_kwj == 0 ? reference::linsol_condition(nt, linsol_c1, reference_norm) : -1.0;
      for (const int threads : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << "NT " << nt << " kind " << static_cast<int>(kind)
                                          << " threads " << threads);
        const int saved_threads = omp_get_max_threads();
        omp_set_num_threads(threads);
        const double norm = matrix_one_norm(nt, c1);
        const double alone = linsol_kwj == 0 ? linsol_condition(nt, linsol_c1, norm) : -1.0;
        Matrix carried_c1 = c1;
        Matrix carried_rhs = rhs;
        std::int32_t kwj = -1;
        double carried = -1.0;
        linsol_with_condition(nt, 1, carried_c1, carried_rhs, kEps, kwj, norm, carried);
        omp_set_num_threads(saved_threads);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(norm), std::bit_cast<std::uint64_t>(reference_norm));
        EXPECT_EQ(kwj, linsol_kwj);
        EXPECT_TRUE(same_bits(carried_rhs, linsol_rhs));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(alone),
                  std::bit_cast<std::uint64_t>(reference_condition));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(carried),
                  std::bit_cast<std::uint64_t>(reference_condition));
      }
    }
  }
}

// The solves with LINSOL's upper factor against their plain loops, every bit of every vector:
// the back substitution carrying one to six vectors of either diagonal in its passes, and the
// transposed solve, on both paths of the column operation; on teams of fewer threads than
// vectors, as many and more, and with blocks of rows shared out among them.
TEST(Linsol, UpperSolvesMatchPlainLoopsBitForBit) {
  const int saved_threads = omp_get_max_threads();
  for (const int threads : {1, 2, 5, 8}) {
    omp_set_num_threads(threads);
    for (const std::int32_t nt : {1, 5, 70, 1100}) {
      Matrix factors = test_matrix(Kind::kExchanges, nt, 5000 + nt);
      Matrix unused = random_rhs(nt, 1, 6000 + nt);
      std::int32_t kwj = -1;
      LINSOL(nt, 1, factors, unused, kEps, kwj);
      ASSERT_EQ(kwj, 0);
      const Matrix start = random_rhs(nt, 6, 7000 + nt);
      auto vector_of = [&](std::int32_t l) {
        return std::vector<double>(start.address(1, l), start.address(1, l) + nt);
      };
      for (const Index count : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(::testing::Message() << "threads " << threads << " NT " << nt << " vectors "
                                          << count);
        std::vector<std::vector<double>> solved;
        std::vector<upper_solves::UpperVector> vectors;
        for (Index c = 0; c < count; ++c) {
          solved.push_back(vector_of(static_cast<std::int32_t>(c + 1)));
        }
        for (Index c = 0; c < count; ++c) vectors.push_back({solved[c].data(), c % 2 == 1});
        upper_solves::substitute_back(nt, factors.data(), vectors.data(), count);
        for (Index c = 0; c < count; ++c) {
          std::vector<double> plain = vector_of(static_cast<std::int32_t>(c + 1));
          if (c % 2 == 1) {
            reference::condition_steps::solve_with_U(nt, factors, plain);
          } else {
            for (Index i = nt - 2; i >= 0; --i) {
              for (Index j = i + 1; j < nt; ++j) {
                plain[i] = plain[i] - factors(j + 1, i + 1) * plain[j];
              }
            }
          }
          EXPECT_EQ(std::memcmp(plain.data(), solved[c].data(), plain.size() * sizeof(double)), 0)
              << "vector " << c;
        }
      }
      for (const bool portable_only : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "threads " << threads << " NT " << nt << " portable "
                                          << portable_only);
        std::optional<simd::PortablePathsOnly> portable;
        if (portable_only) portable.emplace();
        std::vector<double> plain = vector_of(1);
        reference::condition_steps::solve_with_U_transposed(nt, factors, plain);
        std::vector<double> solved = vector_of(1);
        upper_solves::solve_transposed(nt, factors.data(), solved.data());
        EXPECT_EQ(std::memcmp(plain.data(), solved.data(), plain.size() * sizeof(double)), 0);
      }
    }
  }
  omp_set_num_threads(saved_threads);
}

}  // namespace
}  // namespace qiro
