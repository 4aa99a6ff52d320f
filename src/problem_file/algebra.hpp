// The exact algebra beneath the problem-file reader (GiNaC's): numbers read as exact
// rationals, an operation whose failure becomes a mistake at its place in the file, and the
// text of an expression as the messages show it.
#pragma once

#include <ginac/ginac.h>

#include <exception>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "problem_file/lexer.hpp"

namespace qiro::problem_file {

// The exact rational value of the decimal number TEXT, which stands at AT: 0.1 is 1/10.
GiNaC::numeric exact_number(const std::string& text, Position at);

bool is_integer(const GiNaC::ex& e);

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
