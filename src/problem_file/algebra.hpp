// The exact algebra beneath the problem-file reader (GiNaC's): numbers read as exact
// rationals, an operation whose failure becomes a mistake at its place in the file, the bounds
// that keep a short file from growing the algebra without end, and the text of an expression
// as the messages show it.
//
// The reader asks of the nodes of an expression which class of the algebra they are: a number,
// a symbol, a sum, a product, a power or pi, classes of which no subclass ever stands in an
// expression here. It asks with is_exactly_a (one comparison of the node's type) rather than
// is_a (a cast through the class tree, several times the work where the answer is no, which it
// mostly is); a function is still asked with is_a, since a derivative of one is of a class of
// its own.
#pragma once

#include <ginac/ginac.h>

#include <exception>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "problem_file/lexer.hpp"

namespace qiro::problem_file {

// The most decimal digits of an exact number (numerator or denominator), and the most terms of
// a statement once expanded: far above any real problem (the coefficients of the heat chain
// have a few digits, its largest sum a hundred terms), far below what takes the algebra more
// than a moment.
inline constexpr int kMaxDigits = 30000;
inline constexpr double kMaxExpandedTerms = 100000;

// The exact rational value of the decimal number TEXT, which stands at AT: 0.1 is 1/10.
GiNaC::numeric exact_number(const std::string& text, Position at);

bool is_integer(const GiNaC::ex& e);

// Fails at AT where E is, or holds as a factor, an exact number of more than kMaxDigits digits.
void check_number_size(const GiNaC::ex& e, Position at);

// Fails at AT where BASE^EXPONENT would be or hold an exact number of more than kMaxDigits
// digits, before the algebra computes it.
void check_power_size(const GiNaC::ex& base, const GiNaC::ex& exponent, Position at);

// Fails at AT where E expanded would have more than kMaxExpandedTerms terms or a coefficient of
// more than kMaxDigits digits, before the algebra expands it.
void check_expanded_size(const GiNaC::ex& e, Position at);

// PARTS in alphabetical order, joined by SEPARATOR.
std::string joined(std::vector<std::string> parts, const char* separator);

// An expression as a message shows it, in the notation of the language, with the terms of a
// sum and the factors of a product in alphabetical order, so that the text does not depend on
// the order in which the algebra keeps them.
std::string shown_text(const GiNaC::ex& e);

// The value of OPERATION(); an algebra that cannot compute it fails at AT.
template <class Operation>
GiNaC::ex compute(Position at, Operation operation) {
  try {
    return operation();
  } catch (const RunRejected&) {
    throw;
  } catch (const std::exception& error) {
    const std::string text = error.what();
    fail(at, text.find("division by zero") != std::string::npos ? "division by zero"
                                                                : "cannot compute: " + text);
  }
}

}  // namespace qiro::problem_file
