#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/kernels.hpp"
#include "kernels/simd.hpp"
#include "support/reference_products.hpp"

namespace qiro {
namespace {

Matrix square_table(std::int32_t N) { return Matrix({Bounds{0, N}, Bounds{0, N}}); }
NodeVector node_vector(std::int32_t N) { return NodeVector({Bounds{0, N}}); }

Matrix integration_matrix(std::int32_t N, double H, std::int32_t MDL) {
  Matrix AINT = square_table(N);
  INTMAT(N, H, MDL, AINT);
  return AINT;
}

// AINT*AINT for a matrix of whole numbers: every product and sum is exact, so the order of the
// sums does not matter.
Matrix exact_square(std::int32_t N, const Matrix& AINT) {
  Matrix product = square_table(N);
  for (std::int32_t i = 0; i <= N; ++i) {
    for (std::int32_t k = 0; k <= N; ++k) {
      for (std::int32_t l = 0; l <= N; ++l) product(i, k) += AINT(i, l) * AINT(l, k);
    }
  }
  return product;
}

// H = 24 makes the cubic-rule matrix hold its integer weights.
constexpr double kWholeWeights = 24.0;

TEST(ProductsTest, RmultOfTheIdentityGivesAintThenItsSquare) {
  const std::int32_t N = 6;
  for (const double H : {0.1, kWholeWeights}) {
    const Matrix AINT = integration_matrix(N, H, 2);
    Matrix X = square_table(N);
    NodeVector W = node_vector(N);
    for (std::int32_t l = 0; l <= N; ++l) X(l, l) = 1.0;
    RMULT(N, X, AINT, W);
    for (std::int32_t i = 0; i <= N; ++i) {
      for (std::int32_t k = 0; k <= N; ++k) EXPECT_EQ(X(i, k), AINT(i, k)) << i << "," << k;
    }
    if (H != kWholeWeights) continue;
    RMULT(N, X, AINT, W);
    const Matrix square = exact_square(N, AINT);
    for (std::int32_t i = 0; i <= N; ++i) {
      for (std::int32_t k = 0; k <= N; ++k) EXPECT_EQ(X(i, k), square(i, k)) << i << "," << k;
    }
  }
}

TEST(ProductsTest, VmultOfOnesWithTheTrapezoidalRuleSumsTheStepsLeftToRight) {
  const std::int32_t N = 10;
  const double H = 0.1;
  const Matrix AINT = integration_matrix(N, H, 1);
  NodeVector V = node_vector(N);
  NodeVector W = node_vector(N);
  V.fill(1.0);
  VMULT(N, AINT, V, W);
  EXPECT_EQ(V(0), 0.0);
  for (std::int32_t l = 1; l <= N; ++l) {
    double steps = H / 2;
    for (std::int32_t p = 1; p < l; ++p) steps += H;
    steps += H / 2;
    EXPECT_EQ(V(l), steps) << "l=" << l;
    EXPECT_NEAR(V(l), l * H, 1e-15);
  }
}

TEST(ProductsTest, TvmultOfAUnitVectorGivesTheRowThenTheRowOfTheSquare) {
  const std::int32_t N = 6;
  const Matrix AINT = integration_matrix(N, kWholeWeights, 2);
  const Matrix square = exact_square(N, AINT);
  for (std::int32_t l = 0; l <= N; ++l) {
    NodeVector V = node_vector(N);
    NodeVector W = node_vector(N);
    V(l) = 1.0;
    TVMULT(N, V, AINT, W);
    for (std::int32_t p = 0; p <= N; ++p) EXPECT_EQ(V(p), AINT(l, p)) << l << "," << p;
    TVMULT(N, V, AINT, W);
    for (std::int32_t p = 0; p <= N; ++p) EXPECT_EQ(V(p), square(l, p)) << l << "," << p;
  }
}

TEST(ProductsTest, SingleNodeProductsAreOneMultiplication) {
  const std::int32_t N = 0;
  Matrix AINT = square_table(N);
  AINT(0, 0) = 3.0;
  NodeVector W = node_vector(N);

  NodeVector V = node_vector(N);
  V(0) = 0.1;
  VMULT(N, AINT, V, W);
  EXPECT_EQ(V(0), 3.0 * 0.1);
  EXPECT_EQ(W(0), 3.0 * 0.1);

  V(0) = 0.7;
  TVMULT(N, V, AINT, W);
  EXPECT_EQ(V(0), 3.0 * 0.7);
  EXPECT_EQ(W(0), 3.0 * 0.7);

  Matrix X = square_table(N);
  X(0, 0) = 0.3;
  RMULT(N, X, AINT, W);
  EXPECT_EQ(X(0, 0), 0.3 * 3.0);
  EXPECT_EQ(W(0), 0.3 * 3.0);
}

// A zero weight times an infinite value is NaN: a product that skipped zero weights would miss it.
TEST(ProductsTest, ZeroWeightsAreMultipliedLikeAnyOther) {
  const std::int32_t N = 5;
  const double inf = std::numeric_limits<double>::infinity();
  const Matrix AINT = integration_matrix(N, 0.1, 1);  // row 0 and the upper triangle are zero
  NodeVector W = node_vector(N);

  NodeVector V = node_vector(N);
  V.fill(1.0);
  V(N) = inf;
  VMULT(N, AINT, V, W);
  for (std::int32_t i = 0; i < N; ++i) EXPECT_TRUE(std::isnan(V(i))) << "VMULT i=" << i;

  V.fill(1.0);
  V(0) = inf;
  TVMULT(N, V, AINT, W);
  for (std::int32_t i = 0; i <= N; ++i) EXPECT_TRUE(std::isnan(V(i))) << "TVMULT i=" << i;

  Matrix X = square_table(N);
  X.fill(1.0);
  X(0, 0) = inf;
  RMULT(N, X, AINT, W);
  for (std::int32_t k = 0; k <= N; ++k) EXPECT_TRUE(std::isnan(X(0, k))) << "RMULT k=" << k;
}

// Values of both signs over a wide range of magnitudes, with some exact zeros, so that any
// change in the order or rounding of a sum changes its bits.
void fill_random(std::mt19937_64& engine, double* data, std::size_t count) {
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::uniform_int_distribution<int> zero_one_in(0, 7);
  for (std::size_t i = 0; i < count; ++i) {
    data[i] = zero_one_in(engine) == 0 ? 0.0 : std::ldexp(mantissa(engine), exponent(engine));
  }
}

// Index of the first element whose bits differ, or -1.
template <class T>
std::int64_t first_bit_difference(const T& a, const T& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a.data()[i]) != std::bit_cast<std::uint64_t>(b.data()[i])) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

// X*AINT through RMULT in place, beside X and handed out in blocks, and through the plain
// loops: every bit of the products and of W must agree, every entry must be handed out once,
// and X beside the product must stay as it was. Returns the product.
Matrix expect_rmult_matches_the_plain_loops(std::int32_t N, const Matrix& X, const Matrix& AINT,
                                            const std::string& label) {
  Matrix in_place = X;
  Matrix beside = square_table(N);
  beside.fill(std::numeric_limits<double>::quiet_NaN());
  Matrix reference_X = X;
  NodeVector W = node_vector(N);
  NodeVector beside_W = node_vector(N);
  NodeVector reference_W = node_vector(N);
  W.fill(std::numeric_limits<double>::quiet_NaN());
  RMULT(N, in_place, AINT, W);
  RMULT(N, X, AINT, beside, beside_W);
  reference::RMULT(N, reference_X, AINT, reference_W);
  Matrix handed = square_table(N);
  Table<std::int32_t, 2> times({Bounds{0, N}, Bounds{0, N}});
  RMULT(N, X, AINT, [&](Index row0, Index rows, Index col0, Index cols, const double* block,
                        Index ld) {
    for (Index c = 0; c < cols; ++c) {
      for (Index r = 0; r < rows; ++r) {
        handed(row0 + r, col0 + c) = block[r + c * ld];
        times(row0 + r, col0 + c) += 1;
      }
    }
  });
  EXPECT_EQ(first_bit_difference(handed, reference_X), -1) << "RMULT handed out " << label;
  EXPECT_EQ(std::count(times.data(), times.data() + times.size(), 1),
            static_cast<std::ptrdiff_t>(times.size()))
      << "RMULT handed out " << label;
  EXPECT_EQ(first_bit_difference(in_place, reference_X), -1) << "RMULT " << label;
  EXPECT_EQ(first_bit_difference(W, reference_W), -1) << "RMULT W " << label;
  EXPECT_EQ(first_bit_difference(beside, reference_X), -1) << "RMULT beside X " << label;
  EXPECT_EQ(first_bit_difference(beside_W, reference_W), -1) << "RMULT beside X, W " << label;
  return reference_X;
}

// V through TVMULT and VMULT and through the plain loops: every bit of the results and of W
// must agree.
void expect_vector_products_match_the_plain_loops(std::int32_t N, const Matrix& AINT,
                                                  NodeVector V) {
  NodeVector W = node_vector(N);
  NodeVector reference_W = node_vector(N);
  NodeVector reference_V = V;
  TVMULT(N, V, AINT, W);
  reference::TVMULT(N, reference_V, AINT, reference_W);
  EXPECT_EQ(first_bit_difference(V, reference_V), -1) << "TVMULT N=" << N;
  EXPECT_EQ(first_bit_difference(W, reference_W), -1) << "TVMULT W N=" << N;

  VMULT(N, AINT, V, W);
  reference::VMULT(N, AINT, reference_V, reference_W);
  EXPECT_EQ(first_bit_difference(V, reference_V), -1) << "VMULT N=" << N;
  EXPECT_EQ(first_bit_difference(W, reference_W), -1) << "VMULT W N=" << N;
}

// Random tables and vectors of several sizes through RMULT, TVMULT and VMULT and through the
// plain loops: every bit of the results and of W must agree. The vector products also at
// sizes whose sums are shared out among threads, in blocks with a remainder.
void expect_products_match_the_plain_loops() {
  std::mt19937_64 engine(20230404);
  for (const std::int32_t N : {0, 1, 2, 7, 100, 257}) {
    Matrix AINT = square_table(N);
    Matrix X = square_table(N);
    NodeVector V = node_vector(N);
    fill_random(engine, AINT.data(), AINT.size());
    fill_random(engine, X.data(), X.size());
    fill_random(engine, V.data(), V.size());
    const Matrix unchanged_X = X;
    expect_rmult_matches_the_plain_loops(N, X, AINT, "N=" + std::to_string(N));
    EXPECT_EQ(first_bit_difference(X, unchanged_X), -1) << "RMULT beside X changed X";
    expect_vector_products_match_the_plain_loops(N, AINT, V);
  }
  for (const std::int32_t N : {1100, 1293}) {
    Matrix AINT = square_table(N);
    NodeVector V = node_vector(N);
    fill_random(engine, AINT.data(), AINT.size());
    fill_random(engine, V.data(), V.size());
    expect_vector_products_match_the_plain_loops(N, AINT, V);
  }
}

TEST(ProductsTest, ProductsMatchThePlainLoopsBitForBit) { expect_products_match_the_plain_loops(); }

// Powers of the integration matrices are banded: RMULT leaves out terms that are exactly zero,
// which must not change a bit, also where the zeros carry a sign (H < 0).
void expect_powers_of_aint_match_the_plain_loops() {
  for (const std::int32_t MDL : {1, 2}) {
    for (const std::int32_t N : {3, 9, 100, 257}) {
      for (const double H : {1.0 / N, -0.37}) {
        const Matrix AINT = integration_matrix(N, H, MDL);
        Matrix X = square_table(N);
        for (std::int32_t l = 0; l <= N; ++l) X(l, l) = 1.0;
        for (int power = 1; power <= 3; ++power) {
          std::ostringstream label;
          label << "MDL=" << MDL << " N=" << N << " H=" << H << " power " << power;
          X = expect_rmult_matches_the_plain_loops(N, X, AINT, label.str());
        }
        // The square from AINT itself as the left factor, as the assembly forms it.
        expect_rmult_matches_the_plain_loops(N, AINT, AINT, "AINT*AINT");
      }
    }
  }
}

TEST(ProductsTest, PowersOfAintMatchThePlainLoopsBitForBit) {
  expect_powers_of_aint_match_the_plain_loops();
}

// Tables whose row i repeats row i-1 in its entries l < lead(i), holds values of its own in
// lead(i)..last(i) and zeros after them, as a row of an integration matrix repeats the row
// above but for the local rule of one subinterval. RMULT may take over the partial sums of the
// row above for the repeated entries; the bits must be those of the plain loops, also where the
// repeated entries or AINT hold infinities, NaN or zeros of either sign.
struct RepeatingRowsCase {
  const char* name;
  std::int64_t (*lead)(std::int64_t i, std::int64_t N);
  std::int64_t (*last)(std::int64_t i, std::int64_t N);
  double special;      // placed into X(0,0), which every row that repeats it carries
  double aint_special;  // placed into AINT(N/2, N/3)
};

std::int64_t band_lead(std::int64_t i, std::int64_t) { return i - 2; }
std::int64_t band_last(std::int64_t i, std::int64_t N) { return std::min(N, i + 1); }
std::int64_t dense_lead(std::int64_t, std::int64_t N) { return N - 2; }
std::int64_t dense_last(std::int64_t, std::int64_t N) { return N; }

const RepeatingRowsCase kRepeatingRowsCases[] = {
    {"a band, lower triangular beyond it", band_lead, band_last, 1.0, 1.0},
    {"dense rows repeating all but their last three entries", dense_lead, dense_last, 1.0, 1.0},
    {"every 50th row leading with fewer entries than the row above starts",
     [](std::int64_t i, std::int64_t) { return i % 50 == 0 ? i / 3 : i - 1; }, band_last, 1.0,
     1.0},
    {"pairs of rows leading with as many entries as the row above starts",
     [](std::int64_t i, std::int64_t) { return i - 1 - i % 2; }, band_last, 1.0, 1.0},
    {"every 50th row the same as the row above",
     [](std::int64_t i, std::int64_t N) { return i % 50 == 25 ? N + 1 : i - 1; }, band_last, 1.0,
     1.0},
    {"an infinity in every row's repeated entries", dense_lead, dense_last,
     std::numeric_limits<double>::infinity(), 1.0},
    {"NaN in AINT", dense_lead, dense_last, 1.0, std::numeric_limits<double>::quiet_NaN()},
    {"-0.0 in the repeated entries and in AINT", band_lead, band_last, -0.0, -0.0},
};

Matrix repeating_rows(std::mt19937_64& engine, std::int32_t N, const RepeatingRowsCase& c) {
  Matrix X = square_table(N);
  std::vector<double> fresh(static_cast<std::size_t>(N) + 1);
  for (std::int64_t i = 0; i <= N; ++i) {
    fill_random(engine, fresh.data(), fresh.size());
    const std::int64_t lead = i == 0 ? 0 : std::max<std::int64_t>(0, c.lead(i, N));
    for (std::int64_t l = 0; l <= N; ++l) {
      if (l < lead) {
        X(i, l) = X(i - 1, l);
      } else if (l <= c.last(i, N)) {
        X(i, l) = i == 0 && l == 0 ? c.special : fresh[l];
      }
    }
  }
  return X;
}

void expect_repeating_rows_match_the_plain_loops() {
  std::mt19937_64 engine(20230404);
  for (const RepeatingRowsCase& c : kRepeatingRowsCases) {
    for (const std::int32_t N : {1, 2, 7, 100, 257}) {
      Matrix X = repeating_rows(engine, N, c);
      Matrix AINT = square_table(N);
      fill_random(engine, AINT.data(), AINT.size());
      AINT(N / 2, N / 3) = c.aint_special;
      expect_rmult_matches_the_plain_loops(N, X, AINT,
                                           std::string(c.name) + ", N=" + std::to_string(N));
    }
  }
}

TEST(ProductsTest, RowsRepeatingTheRowAboveMatchThePlainLoopsBitForBit) {
  expect_repeating_rows_match_the_plain_loops();
}

// The trapezoidal rule with H = 1 on N = 4: column 0 holds 1/2 in rows 1..4, column p >= 1
// its weights in rows p..4 (1/2 on the diagonal, 1 below, 1/2 in row 4 for p = 4). H = -1 makes
// the zeros -0.0; an infinity makes the table not finite, and a NaN counts as non-zero.
TEST(ProductsTest, ScanOfAintFindsTheSpansOfItsColumns) {
  const std::int32_t N = 4;
  Matrix AINT = integration_matrix(N, 1.0, 1);
  AintPattern pattern = scan_AINT(N, AINT);
  ASSERT_EQ(pattern.columns.size(), 5u);
  EXPECT_EQ(pattern.columns[0].first, 1);
  for (std::int32_t p = 1; p <= N; ++p) EXPECT_EQ(pattern.columns[p].first, p) << p;
  for (std::int32_t p = 0; p <= N; ++p) EXPECT_EQ(pattern.columns[p].last, N) << p;
  EXPECT_TRUE(pattern.finite);
  EXPECT_FALSE(pattern.negative_zero);

  EXPECT_TRUE(scan_AINT(N, integration_matrix(N, -1.0, 1)).negative_zero);

  AINT(2, 3) = std::numeric_limits<double>::quiet_NaN();
  AINT(1, 4) = std::numeric_limits<double>::infinity();
  AINT.address(0, 0)[N] = 0.0;
  AINT(1, 0) = 0.0;
  AINT(2, 0) = 0.0;
  pattern = scan_AINT(N, AINT);
  EXPECT_EQ(pattern.columns[3].first, 2);
  EXPECT_EQ(pattern.columns[4].first, 1);
  EXPECT_EQ(pattern.columns[0].first, 3);
  EXPECT_EQ(pattern.columns[0].last, 3);
  EXPECT_FALSE(pattern.finite);

  Matrix zero = square_table(N);
  EXPECT_GT(scan_AINT(N, zero).columns[2].first, scan_AINT(N, zero).columns[2].last);
}

// INTMAT with its pattern builds the same matrix as INTMAT and finds what scan_AINT finds, on
// both rules and signs of H, at sizes on one thread and on several, and for a rule that does
// not fit (every entry +0.0, every column without a span).
TEST(ProductsTest, IntmatWithItsPatternMatchesTheScan) {
  for (const std::int32_t MDL : {1, 2, 3}) {
    for (const std::int32_t N : {0, 2, 9, 700}) {
      for (const double H : {1.0 / 7, -0.25}) {
        SCOPED_TRACE(::testing::Message() << "MDL " << MDL << " N " << N << " H " << H);
        const Matrix plain = integration_matrix(N, H, MDL);
        Matrix AINT = square_table(N);
        AintPattern pattern;
        INTMAT(N, H, MDL, AINT, pattern);
        EXPECT_EQ(first_bit_difference(AINT, plain), -1);
        const AintPattern scanned = scan_AINT(N, plain);
        ASSERT_EQ(pattern.columns.size(), scanned.columns.size());
        for (std::size_t p = 0; p < scanned.columns.size(); ++p) {
          EXPECT_EQ(pattern.columns[p].first, scanned.columns[p].first) << p;
          EXPECT_EQ(pattern.columns[p].last, scanned.columns[p].last) << p;
        }
        EXPECT_EQ(pattern.finite, scanned.finite);
        EXPECT_EQ(pattern.negative_zero, scanned.negative_zero);
      }
    }
  }
}

// VMULT_columns against VMULT of each column, and TVMULT with the pattern against TVMULT,
// through the plain loops, every bit: integration matrices of both rules and signs of H (whose
// zeros the spans leave out) and random tables, with the pattern and without, at sizes whose
// sums are shared out among threads; the columns beyond COUNT stay as they were. An infinity in
// a vector takes every term, as VMULT and TVMULT do (a zero weight times it is NaN).
TEST(ProductsTest, ProductsWithThePatternMatchThePlainLoopsBitForBit) {
  std::mt19937_64 engine(20230405);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::int32_t N;
    std::int32_t MDL;  // 0: random entries
    double H;
  };
  const std::vector<Case> cases = {{0, 1, 1.0},    {5, 1, 0.2},      {7, 2, -0.1},
                                   {700, 2, 1e-3}, {700, 1, -1e-3},  {1100, 2, 1.0 / 1100},
                                   {300, 0, 0.0},  {1293, 0, 0.0}};
  for (const Case& c : cases) {
    for (const bool infinite : {false, true}) {
      Matrix AINT = square_table(c.N);
      if (c.MDL == 0) {
        fill_random(engine, AINT.data(), AINT.size());
      } else {
        INTMAT(c.N, c.H, c.MDL, AINT);
      }
      const std::int32_t columns = 4;
      Matrix V({Bounds{0, c.N}, Bounds{1, columns}});
      fill_random(engine, V.data(), V.size());
      if (infinite) V(c.N / 2, 2) = inf;
      for (const bool with_pattern : {true, false}) {
        for (const std::int32_t count : {1, 3}) {
          SCOPED_TRACE(::testing::Message() << "N " << c.N << " MDL " << c.MDL << " H " << c.H
                                            << " infinite " << infinite << " pattern "
                                            << with_pattern << " count " << count);
          const AintPattern pattern = with_pattern ? scan_AINT(c.N, AINT) : AintPattern{};
          Matrix product = V;
          Matrix W({Bounds{0, c.N}, Bounds{1, columns}});
          VMULT_columns(c.N, AINT, pattern, count, product, W);
          for (std::int32_t col = 1; col <= columns; ++col) {
            NodeVector expected = node_vector(c.N);
            NodeVector work = node_vector(c.N);
            for (std::int32_t l = 0; l <= c.N; ++l) expected(l) = V(l, col);
            if (col <= count) reference::VMULT(c.N, AINT, expected, work);
            for (std::int32_t l = 0; l <= c.N; ++l) {
              ASSERT_EQ(std::bit_cast<std::uint64_t>(product(l, col)),
                        std::bit_cast<std::uint64_t>(expected(l)))
                  << "column " << col << " row " << l;
            }
          }
          NodeVector transposed = node_vector(c.N);
          NodeVector expected = node_vector(c.N);
          NodeVector work = node_vector(c.N);
          NodeVector reference_work = node_vector(c.N);
          for (std::int32_t l = 0; l <= c.N; ++l) transposed(l) = expected(l) = V(l, 2);
          TVMULT(c.N, transposed, AINT, pattern, work);
          reference::TVMULT(c.N, expected, AINT, reference_work);
          EXPECT_EQ(first_bit_difference(transposed, expected), -1) << "TVMULT";
          EXPECT_EQ(first_bit_difference(work, reference_work), -1) << "TVMULT W";
        }
      }
    }
  }
}

// The same comparisons with every kernel on its portable path, whatever the processor has.
TEST(ProductsTest, PortablePathsMatchThePlainLoopsBitForBit) {
  const simd::PortablePathsOnly portable;
  expect_products_match_the_plain_loops();
  expect_powers_of_aint_match_the_plain_loops();
  expect_repeating_rows_match_the_plain_loops();
}

}  // namespace
}  // namespace qiro
