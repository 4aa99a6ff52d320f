#include "problem_file/linear_form.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "problem_file/algebra.hpp"
#include "problem_file/lexer.hpp"

namespace qiro::problem_file {

using GiNaC::ex;

namespace {

// Adds the symbols of E, at every depth, to SYMBOLS.
void add_symbols(const ex& e, SymbolSet& symbols) {
  if (GiNaC::is_exactly_a<GiNaC::symbol>(e)) {
    symbols.insert(e);
    return;
  }
  for (std::size_t i = 0; i < e.nops(); ++i) add_symbols(e.op(i), symbols);
}

// The first of UNKNOWNS (in their order) among SYMBOLS, null where there is none.
const ex* first_unknown(const SymbolSet& symbols, const SymbolSet& unknowns) {
  for (const ex& s : symbols) {
    const auto found = unknowns.find(s);
    if (found != unknowns.end()) return &*found;
  }
  return nullptr;
}

bool holds_unknown(const ex& e, const SymbolSet& unknowns) {
  return first_unknown(symbols_of(e), unknowns) != nullptr;
}

// The terms of EXPANDED.
GiNaC::exvector terms_of(const ex& expanded) {
  if (!GiNaC::is_exactly_a<GiNaC::add>(expanded)) return {expanded};
  GiNaC::exvector terms;
  for (std::size_t t = 0; t < expanded.nops(); ++t) terms.push_back(expanded.op(t));
  return terms;
}

// The first of TERMS in the order of their texts, so that the term a message names never
// depends on the order in which the algebra keeps them.
std::string first_by_text(const GiNaC::exvector& terms) {
  std::string first = shown_text(terms.front());
  for (std::size_t t = 1; t < terms.size(); ++t) first = std::min(first, shown_text(terms[t]));
  return first;
}

using TermsOf = std::map<ex, GiNaC::exvector, GiNaC::ex_is_less>;

// Adds the factor of TERM, which holds the unknown U (the first of UNKNOWNS it holds), to the
// terms of the coefficient of U; false where it is not U to the first power times a factor free
// of unknowns.
bool add_linear_term(const ex& term, const ex& u, const SymbolSet& unknowns,
                     TermsOf& coefficients) {
  // A power of an unknown whose exponent is not an integer (y1^y2, y1^(1/2)) has no degree.
  if (!term.is_polynomial(u)) return false;
  if (term.degree(u) == 1 && term.ldegree(u) == 1) {
    const ex coefficient = term.coeff(u, 1);
    if (!holds_unknown(coefficient, unknowns)) {
      coefficients[u].push_back(coefficient);
      return true;
    }
  }
  return false;
}

// The linear form of EXPANDED; none where a term is not linear in UNKNOWNS, with the text of
// the first such term (by text) in NONLINEAR when it is given. The sums are the same in any
// order of their terms: the algebra keeps a sum in an order of its own, and adds exactly.
std::optional<LinearForm> split_linear(const ex& expanded, const SymbolSet& unknowns,
                                       std::string* nonlinear) {
  // The terms of each sum gathered first and added once, in time linear in their number.
  TermsOf coefficients;
  GiNaC::exvector rest;
  GiNaC::exvector not_linear;
  for (const ex& term : terms_of(expanded)) {
    const ex* u = first_unknown(symbols_of(term), unknowns);
    if (u == nullptr) {
      rest.push_back(term);
    } else if (!add_linear_term(term, *u, unknowns, coefficients)) {
      if (nonlinear == nullptr) return std::nullopt;
      not_linear.push_back(term);
    }
  }
  if (!not_linear.empty()) {
    *nonlinear = first_by_text(not_linear);
    return std::nullopt;
  }
  LinearForm form{{}, GiNaC::add(rest)};
  for (const auto& [u, terms] : coefficients) form.coefficients[u] = GiNaC::add(terms);
  return form;
}

}  // namespace

SymbolSet symbols_of(const ex& e) {
  SymbolSet symbols;
  add_symbols(e, symbols);
  return symbols;
}

LinearForm linear_form(const ex& expanded, const SymbolSet& unknowns, const std::string& what,
                       int line) {
  std::string nonlinear;
  std::optional<LinearForm> form = split_linear(expanded, unknowns, &nonlinear);
  if (!form) fail_line(line, what + " is not linear: " + nonlinear);
  return std::move(*form);
}

std::optional<LinearForm> linear_form_if_linear(const ex& expanded, const SymbolSet& unknowns) {
  return split_linear(expanded, unknowns, nullptr);
}

}  // namespace qiro::problem_file
