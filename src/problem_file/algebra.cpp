#include "problem_file/algebra.hpp"

#include <algorithm>
#include <sstream>

namespace qiro::problem_file {

using GiNaC::ex;
using GiNaC::ex_to;
using GiNaC::is_a;
using GiNaC::numeric;

numeric exact_number(const std::string& text, Position at) {
  std::string digits;
  long scale = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, --scale) digits += text[i];
  }
  if (i < text.size()) {
    const std::string exponent = text.substr(i + 1);
    if (exponent.size() > 6) fail(at, "the number " + text + " is out of range");
    scale += std::stol(exponent);
  }
  if (scale < -400 || scale > 400) fail(at, "the number " + text + " is out of range");
  const std::size_t first = digits.find_first_not_of('0');
  const numeric mantissa =
      first == std::string::npos ? numeric(0) : numeric(cln::cl_I(digits.c_str() + first));
  return mantissa * GiNaC::pow(numeric(10), numeric(scale));
}

bool is_integer(const ex& e) { return is_a<numeric>(e) && ex_to<numeric>(e).is_integer(); }

std::string joined(std::vector<std::string> parts, const char* separator) {
  std::sort(parts.begin(), parts.end());
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string shown_text(const ex& e) {
  const auto operand = [](const ex& o) {
    const bool compound = is_a<GiNaC::add>(o) || is_a<GiNaC::mul>(o) || is_a<GiNaC::power>(o) ||
                          (is_a<numeric>(o) && (ex_to<numeric>(o).is_negative() ||
                                                !ex_to<numeric>(o).is_integer()));
    std::string text = shown_text(o);
    if (compound) {
      text.insert(0, 1, '(');
      text.push_back(')');
    }
    return text;
  };
  std::vector<std::string> parts;
  if (is_a<GiNaC::add>(e) || is_a<GiNaC::mul>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) {
      parts.push_back(is_a<GiNaC::mul>(e) && is_a<GiNaC::add>(e.op(i)) ? operand(e.op(i))
                                                                      : shown_text(e.op(i)));
    }
    return joined(parts, is_a<GiNaC::add>(e) ? "+" : "*");
  }
  if (is_a<GiNaC::power>(e)) return operand(e.op(0)) + "^" + operand(e.op(1));
  if (is_a<GiNaC::function>(e)) {
    for (std::size_t i = 0; i < e.nops(); ++i) parts.push_back(shown_text(e.op(i)));
    std::string text = ex_to<GiNaC::function>(e).get_name() + "(";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "," : "") + parts[i];
    return text + ")";
  }
  if (is_a<GiNaC::constant>(e)) return "pi";
  std::ostringstream text;
  text << e;
  return text.str();
}

}  // namespace qiro::problem_file
