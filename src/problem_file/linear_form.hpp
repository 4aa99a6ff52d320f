// The linear form of a statement: LHS - RHS, expanded, split into the coefficient of each
// unknown of the statement and the rest, which is minus the right-hand side.
#pragma once

#include <ginac/ginac.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace qiro::problem_file {

using SymbolSet = std::set<GiNaC::ex, GiNaC::ex_is_less>;
using Coefficients = std::map<GiNaC::ex, GiNaC::ex, GiNaC::ex_is_less>;

// The symbols that E holds, those for which E.has() is true, found in one walk through E (a
// has() walks E once for each symbol it is asked about).
SymbolSet symbols_of(const GiNaC::ex& e);

struct LinearForm {
  Coefficients coefficients;  // of each unknown that has a term
  GiNaC::ex rest;             // the terms without an unknown
};

// Splits EXPANDED into the coefficients of UNKNOWNS and the rest; fails on LINE, naming the
// statement WHAT and the term, where a term is not linear in them.
//   EXPANDED  in  LHS - RHS of the statement, expanded: a sum of products
//   UNKNOWNS  in  the symbols of the unknowns that the statement reads
//   WHAT      in  the statement as messages name it ("equation 3")
//   LINE      in  the line where the statement starts
// The term a message names is the first of those not linear in the order of their texts, so
// that it never depends on the order in which the algebra keeps them.
LinearForm linear_form(const GiNaC::ex& expanded, const SymbolSet& unknowns,
                       const std::string& what, int line);

// The same, none where a term is not linear in UNKNOWNS.
std::optional<LinearForm> linear_form_if_linear(const GiNaC::ex& expanded,
                                                const SymbolSet& unknowns);

}  // namespace qiro::problem_file
