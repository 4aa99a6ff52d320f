#include "problem_file/algebra.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <utility>

namespace qiro::problem_file {

using GiNaC::ex;
using GiNaC::ex_to;
using GiNaC::is_a;
using GiNaC::is_exactly_a;
using GiNaC::numeric;

namespace {

// The most bits of an exact number, kMaxDigits decimal digits.
const double kMaxBits = kMaxDigits * std::log2(10.0);

[[noreturn]] void fail_too_many_digits(Position at) {
  fail(at, "an exact number of more than " + std::to_string(kMaxDigits) + " digits");
}

// log2 of the magnitude of the integer N (0 for 0 and 1).
double integer_bits(const numeric& n) {
  const int length = GiNaC::abs(n).int_length();
  if (length > 1000) return length;
  const double magnitude = GiNaC::abs(n).to_double();
  return magnitude > 1 ? std::log2(magnitude) : 0;
}

// log2 of the larger of numerator and denominator of N; for a complex number, of its parts.
double number_bits(const numeric& n) {
  if (!n.is_rational()) {
    if (!n.real().is_rational() || !n.imag().is_rational()) return 0;
    return std::max(number_bits(n.real()), number_bits(n.imag()));
  }
  return std::max(integer_bits(n.numer()), integer_bits(n.denom()));
}

// The most bits of an exact number in E raised to the power of the magnitude MULTIPLE: the
// numbers that the algebra computes at once when it raises E to such a power.
double bits_under_power(const ex& e, double multiple) {
  if (is_exactly_a<numeric>(e)) return multiple * number_bits(ex_to<numeric>(e));
  if (is_exactly_a<GiNaC::power>(e) && is_exactly_a<numeric>(e.op(1)) &&
      ex_to<numeric>(e.op(1)).is_rational()) {
    const numeric exponent = ex_to<numeric>(e.op(1));
    return bits_under_power(e.op(0), multiple * std::max(std::exp2(integer_bits(exponent.numer())),
                                                         1.0));
  }
  double bits = 0;
  if (is_exactly_a<GiNaC::mul>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) bits = std::max(bits, bits_under_power(e.op(i), multiple));
  }
  return bits;
}

// An upper bound of the size of an expression once expanded: its terms and the bits of its
// largest coefficient.
struct ExpandedSize {
  double terms;
  double bits;
};

// The number of monomials of degree n in t terms, C(t + n - 1, n).
double monomials(double t, double n) {
  if (t <= 1) return 1;
  return std::exp(std::lgamma(t + n) - std::lgamma(n + 1) - std::lgamma(t));
}

ExpandedSize expanded_size(const ex& e, Position at);

// Every operand of E within the bounds; the largest of their bits.
double operand_bits(const ex& e, Position at) {
  double bits = 0;
  for (std::size_t i = 0; i < e.nops(); ++i) bits = std::max(bits, expanded_size(e.op(i), at).bits);
  return bits;
}

ExpandedSize expanded_size(const ex& e, Position at) {
  ExpandedSize size{1, 0};
  if (is_exactly_a<numeric>(e)) {
    size.bits = number_bits(ex_to<numeric>(e));
  } else if (is_exactly_a<GiNaC::add>(e)) {
    size.terms = 0;
    for (std::size_t i = 0; i < e.nops(); ++i) {
      const ExpandedSize term = expanded_size(e.op(i), at);
      size.terms += term.terms;
      size.bits = std::max(size.bits, term.bits);
    }
    size.bits += std::log2(static_cast<double>(e.nops()));
  } else if (is_exactly_a<GiNaC::mul>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) {
      const ExpandedSize factor = expanded_size(e.op(i), at);
      size.terms *= factor.terms;
      size.bits += factor.bits + std::log2(factor.terms);
    }
  } else if (is_exactly_a<GiNaC::power>(e) && is_integer(e.op(1)) &&
             ex_to<numeric>(e.op(1)).is_positive()) {
    const ExpandedSize base = expanded_size(e.op(0), at);
    const double n = std::exp2(integer_bits(ex_to<numeric>(e.op(1))));
    size.terms = monomials(base.terms, n);
    size.bits = n * (base.bits + std::log2(base.terms));
  } else {
    size.bits = operand_bits(e, at);
  }
  if (size.terms > kMaxExpandedTerms) {
    fail(at, "the expanded statement would have more than " +
                 std::to_string(static_cast<long>(kMaxExpandedTerms)) + " terms");
  }
  if (size.bits > kMaxBits) fail_too_many_digits(at);
  return size;
}

}  // namespace

void check_number_size(const ex& e, Position at) {
  const bool too_large =
      is_exactly_a<GiNaC::mul>(e)
          ? bits_under_power(e, 1) > kMaxBits
          : is_exactly_a<numeric>(e) && number_bits(ex_to<numeric>(e)) > kMaxBits;
  if (too_large) fail_too_many_digits(at);
}

void check_power_size(const ex& base, const ex& exponent, Position at) {
  if (!is_exactly_a<numeric>(exponent) || !ex_to<numeric>(exponent).is_rational()) return;
  const double multiple = std::exp2(integer_bits(ex_to<numeric>(exponent).numer()));
  if (bits_under_power(base, multiple) > kMaxBits) fail_too_many_digits(at);
}

void check_expanded_size(const ex& e, Position at) { expanded_size(e, at); }

numeric exact_number(const std::string& text, Position at) {
  std::string digits;
  long scale = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, --scale) digits += text[i];
  }
  if (i < text.size()) {
    std::string exponent = text.substr(i + 1);
    const std::size_t sign = exponent[0] == '+' || exponent[0] == '-' ? 1 : 0;
    exponent.erase(sign, std::min(exponent.find_first_not_of('0', sign), exponent.size() - 1) - sign);
    if (exponent.size() > 6) fail(at, "the number " + text + " is out of range");
    scale += std::stol(exponent);
  }
  if (scale < -400 || scale > 400) fail(at, "the number " + text + " is out of range");
  if (digits.size() > static_cast<std::size_t>(kMaxDigits)) fail_too_many_digits(at);
  const std::size_t first = digits.find_first_not_of('0');
  const numeric mantissa =
      first == std::string::npos ? numeric(0) : numeric(cln::cl_I(digits.c_str() + first));
  return mantissa * GiNaC::pow(numeric(10), numeric(scale));
}

bool is_integer(const ex& e) { return is_exactly_a<numeric>(e) && ex_to<numeric>(e).is_integer(); }

std::string joined(std::vector<std::string> parts, const char* separator) {
  std::sort(parts.begin(), parts.end());
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

namespace {

// The text of an integer N of fewer than 63 bits, as the algebra prints it.
std::string integer_text(const numeric& n) { return std::to_string(n.to_long()); }

// The text of the name or the number E as the algebra prints it, where it is a name or a
// rational number whose numerator and denominator have fewer than 63 bits: the digits without
// a stream.
std::optional<std::string> plain_text(const ex& e) {
  if (is_exactly_a<GiNaC::symbol>(e)) return ex_to<GiNaC::symbol>(e).get_name();
  if (!is_exactly_a<numeric>(e) || !ex_to<numeric>(e).is_rational()) return std::nullopt;
  const numeric& n = ex_to<numeric>(e);
  if (n.is_integer()) {
    if (n.int_length() < 63) return integer_text(n);
    return std::nullopt;
  }
  const numeric p = n.numer(), q = n.denom();
  if (p.int_length() < 63 && q.int_length() < 63) return integer_text(p) + "/" + integer_text(q);
  return std::nullopt;
}

}  // namespace

std::string shown_text(const ex& e) {
  const auto operand = [](const ex& o) {
    const bool compound =
        is_exactly_a<GiNaC::add>(o) || is_exactly_a<GiNaC::mul>(o) ||
        is_exactly_a<GiNaC::power>(o) ||
        (is_exactly_a<numeric>(o) &&
         (ex_to<numeric>(o).is_negative() || !ex_to<numeric>(o).is_integer()));
    std::string text = shown_text(o);
    if (compound) {
      text.insert(0, 1, '(');
      text.push_back(')');
    }
    return text;
  };
  std::vector<std::string> parts;
  if (is_exactly_a<GiNaC::add>(e) || is_exactly_a<GiNaC::mul>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) {
      parts.push_back(is_exactly_a<GiNaC::mul>(e) && is_exactly_a<GiNaC::add>(e.op(i))
                          ? operand(e.op(i))
                          : shown_text(e.op(i)));
    }
    return joined(parts, is_exactly_a<GiNaC::add>(e) ? "+" : "*");
  }
  if (is_exactly_a<GiNaC::power>(e)) return operand(e.op(0)) + "^" + operand(e.op(1));
  if (is_a<GiNaC::function>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) parts.push_back(shown_text(e.op(i)));
    std::string text = ex_to<GiNaC::function>(e).get_name() + "(";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "," : "") + parts[i];
    return text + ")";
  }
  if (is_exactly_a<GiNaC::constant>(e)) return "pi";
  if (std::optional<std::string> plain = plain_text(e)) return std::move(*plain);
  std::ostringstream text;
  text << e;
  return text.str();
}

}  // namespace qiro::problem_file
