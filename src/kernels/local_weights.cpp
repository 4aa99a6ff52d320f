// The local rules of order P: one construction for exact weights on equal subintervals and
// double weights on any mesh.
#include "kernels/local_weights.hpp"

#include <numeric>
#include <stdexcept>

namespace qiro {

namespace {

[[noreturn]] void overflow() {
  throw std::overflow_error("a weight of the local rules does not fit 64-bit integers");
}

std::int64_t checked_product(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) overflow();
  return product;
}

std::int64_t checked_sum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) overflow();
  return sum;
}

}  // namespace

Rational::Rational(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) throw std::domain_error("a fraction with denominator 0");
  if (denominator < 0) {
    numerator = checked_product(numerator, -1);
    denominator = checked_product(denominator, -1);
  }
  const std::int64_t divisor = std::gcd(numerator, denominator);
  numerator_ = numerator / divisor;
  denominator_ = denominator / divisor;
}

Rational operator+(const Rational& a, const Rational& b) {
  const std::int64_t g = std::gcd(a.denominator_, b.denominator_);
  return Rational(checked_sum(checked_product(a.numerator_, b.denominator_ / g),
                              checked_product(b.numerator_, a.denominator_ / g)),
                  checked_product(a.denominator_ / g, b.denominator_));
}

Rational operator-(const Rational& a, const Rational& b) {
  return a + Rational(checked_product(b.numerator_, -1), b.denominator_);
}

Rational operator*(const Rational& a, const Rational& b) {
  // Cancel across before multiplying, so that the product stays as small as its value (the
  // denominators are positive, so neither divisor is 0).
  const std::int64_t g1 = std::gcd(a.numerator_, b.denominator_);
  const std::int64_t g2 = std::gcd(b.numerator_, a.denominator_);
  return Rational(checked_product(a.numerator_ / g1, b.numerator_ / g2),
                  checked_product(a.denominator_ / g2, b.denominator_ / g1));
}

Rational operator/(const Rational& a, const Rational& b) {
  if (b.numerator_ == 0) throw std::domain_error("a division by a zero fraction");
  return a * Rational(b.denominator_, b.numerator_);
}

template <class Number>
void interpolatory_weights(std::int32_t P, const Number* T, Number* W) {
  std::vector<Number> coefficient(static_cast<std::size_t>(P));
  for (std::int32_t m = 0; m < P; ++m) {
    // Expand prod over n /= m of (u - T(n)) in powers u^e, e = 0..P-1, one factor at a time.
    std::int32_t degree = 0;
    coefficient[0] = Number(1);
    Number denominator = Number(1);
    for (std::int32_t n = 0; n < P; ++n) {
      if (n == m) continue;
      coefficient[degree + 1] = coefficient[degree];
      for (std::int32_t e = degree; e > 0; --e) {
        coefficient[e] = coefficient[e - 1] - T[n] * coefficient[e];
      }
      coefficient[0] = Number(0) - T[n] * coefficient[0];
      ++degree;
      denominator = denominator * (T[m] - T[n]);
    }
    // Integrate from 0 to 1: u^e gives 1/(e+1).
    Number integral = Number(0);
    for (std::int32_t e = 0; e <= degree; ++e) {
      integral = integral + coefficient[e] / Number(e + 1);
    }
    W[m] = integral / denominator;
  }
}

template void interpolatory_weights<Rational>(std::int32_t, const Rational*, Rational*);
template void interpolatory_weights<double>(std::int32_t, const double*, double*);

EqualSpacingRules::EqualSpacingRules(std::int32_t P) : P_(P) {
  if (!rule_order_accepted(P)) throw std::invalid_argument("no local rules of this order");
  // Rule i: the nodes 0..P-1 in units of H, counted from the i-th, so that the subinterval
  // runs from 0 to 1.
  std::vector<Rational> weight(static_cast<std::size_t>(P) * (P - 1));
  std::vector<Rational> node(static_cast<std::size_t>(P));
  for (std::int32_t i = 0; i <= P - 2; ++i) {
    for (std::int32_t n = 0; n < P; ++n) node[n] = Rational(n - i);
    interpolatory_weights(P, node.data(), &weight[static_cast<std::size_t>(i) * P]);
  }
  for (const Rational& w : weight) {
    denominator_ = checked_product(denominator_ / std::gcd(denominator_, w.denominator()),
                                   w.denominator());
  }
  numerator_.reserve(weight.size());
  for (const Rational& w : weight) {
    numerator_.push_back(checked_product(w.numerator(), denominator_ / w.denominator()));
  }
}

void mesh_rule_weights(std::int32_t P, std::int32_t N, const double* X, std::int32_t k,
                       double* W) {
  const std::int32_t first = stencil_first_node(P, N, k);
  const double origin = X[k - 1];
  const double width = X[k] - origin;
  std::vector<double> node(static_cast<std::size_t>(P));
  // The subinterval's own ends come out exactly 0 and 1.
  for (std::int32_t n = 0; n < P; ++n) node[n] = (X[first + n] - origin) / width;
  interpolatory_weights(P, node.data(), W);
  for (std::int32_t q = 0; q < P; ++q) W[q] = W[q] * width;
}

}  // namespace qiro
