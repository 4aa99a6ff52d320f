// The weights of the local rules of order P: the rule of a subinterval integrates, over that
// subinterval alone, the polynomial of degree P-1 that interpolates the integrand at P
// neighbouring nodes. The nodes are centred on the subinterval where the mesh allows (for
// subinterval k, from x(k-1) to x(k): nodes k-P/2 .. k-1+P/2) and shifted inside 0..N near the
// ends, where the rule is one-sided. Every such rule integrates polynomials of degree P-1
// exactly over its subinterval; summed over the subintervals its error is of order H^P.
//
// The construction is one routine, interpolatory_weights, carried out in exact rational
// arithmetic for equally spaced nodes (the weights are then rational numbers in units of H,
// the same for every H) and in double precision for the nodes of any mesh (the weights
// follow the mesh). For P = 2 it is the trapezoidal rule and for P = 4 the cubic rule of
// integration_rules.hpp (MDL 1 and 2), weight for weight.
//
// When to use: smooth integrands on meshes whose neighbouring subintervals differ in width by
// modest factors. The weights of a high order on a strongly graded mesh grow large and
// alternate in sign, and the rule then amplifies the rounding of the integrand; so does a
// one-sided rule of high order near the ends. The orders accepted are the even ones from 2 to
// kLargestRuleOrder.
#pragma once

#include <cstdint>
#include <vector>

namespace qiro {

// The largest order of the local rules.
inline constexpr std::int32_t kLargestRuleOrder = 10;

// Whether P is an order of the local rules: even, from 2 to kLargestRuleOrder.
constexpr bool rule_order_accepted(std::int32_t P) {
  return P >= 2 && P <= kLargestRuleOrder && P % 2 == 0;
}

// The first of the P nodes on which the rule of subinterval K (1..N) interpolates: k - P/2,
// moved up to 0 near A and down to N-P+1 near B. N >= P-1 (the rule needs P nodes).
constexpr std::int32_t stencil_first_node(std::int32_t P, std::int32_t N, std::int32_t k) {
  const std::int32_t centred = k - P / 2;
  if (centred < 0) return 0;
  return centred > N - P + 1 ? N - P + 1 : centred;
}

// A fraction in lowest terms with a positive denominator. Arithmetic whose exact result does
// not fit 64-bit numerator and denominator throws std::overflow_error.
class Rational {
 public:
  constexpr Rational() = default;
  Rational(std::int64_t numerator, std::int64_t denominator = 1);

  std::int64_t numerator() const { return numerator_; }
  std::int64_t denominator() const { return denominator_; }

  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  friend Rational operator/(const Rational& a, const Rational& b);
  friend bool operator==(const Rational& a, const Rational& b) = default;

 private:
  std::int64_t numerator_ = 0;
  std::int64_t denominator_ = 1;
};

// Sets W(m), m = 0..P-1, to the integral from 0 to 1 of the m-th Lagrange basis polynomial of
// the nodes T: the weights with which the polynomial that interpolates f at T(0..P-1) is
// integrated from 0 to 1,
//     integral from 0 to 1 of that polynomial = sum over m of W(m)*f(T(m)).
// Each basis polynomial is expanded in powers of u, prod over n /= m of (u - T(n)), each
// power integrated (1/(e+1)), and the sum divided by prod over n /= m of (T(m) - T(n)).
//   P  in   number of nodes, at least 1
//   T  in   (0:P-1) distinct node abscissas in the unit of the subinterval, which runs from 0
//           to 1 (two of them are 0 and 1 for the local rules)
//   W  out  (0:P-1) the weights
// Number is Rational (exact) or double.
template <class Number>
void interpolatory_weights(std::int32_t P, const Number* T, Number* W);

// The rules of order P on N equal subintervals, exact: the rule of subinterval k gives node
// stencil_first_node(P,N,k) + q, q = 0..P-1, the weight numerator(N,k)[q] / denominator() in
// units of H. The denominator is the least common one of all rules of the order, so that
// weight = numerator * (H / denominator), the rounding of the trapezoidal and the cubic rules
// of the integration matrix (s = H/2 the one, H/24 the other).
class EqualSpacingRules {
 public:
  // P must be accepted (rule_order_accepted). Forms the P-1 distinct rules: over the
  // subinterval between the i-th and the (i+1)-th of P equally spaced nodes, i = 0..P-2.
  explicit EqualSpacingRules(std::int32_t P);

  std::int32_t order() const { return P_; }
  std::int64_t denominator() const { return denominator_; }
  // The first node of the rule of subinterval K = 1..N, N >= P-1.
  std::int32_t first_node(std::int32_t N, std::int32_t k) const {
    return stencil_first_node(P_, N, k);
  }
  // (0:P-1) the numerators of the rule of subinterval K = 1..N, N >= P-1.
  const std::int64_t* numerators(std::int32_t N, std::int32_t k) const {
    return &numerator_[static_cast<std::size_t>(k - 1 - first_node(N, k)) * P_];
  }

 private:
  std::int32_t P_;
  std::int64_t denominator_ = 1;
  std::vector<std::int64_t> numerator_;  // (0:P-1, 0:P-2) rule i in column i
};

// Sets W(q), q = 0..P-1, to the weights of the rule of order P over subinterval K (1..N) of
// the mesh X, for nodes stencil_first_node(P,N,k) + q: the construction above, in double
// precision, in the unit of the subinterval's width X(k) - X(k-1), then times that width.
//   P  in   order of the rule, accepted (rule_order_accepted)
//   N  in   number of subintervals, N >= P-1
//   X  in   (0:N) the node abscissas, strictly increasing or strictly decreasing
//   k  in   the subinterval, 1..N
//   W  out  (0:P-1) the weights, in the units of X
void mesh_rule_weights(std::int32_t P, std::int32_t N, const double* X, std::int32_t k,
                       double* W);

}  // namespace qiro
