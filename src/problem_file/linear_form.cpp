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

void add_symbols(const ex& e, SymbolSet& symbols) {
  if (GiNaC::is_a<GiNaC::symbol>(e)) {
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

// The terms of EXPANDED in the order of their texts, so that the term a message names is
// always the same.
std::vector<std::pair<std::string, ex>> terms_by_text(const ex& expanded) {
  std::vector<std::pair<std::string, ex>> terms;
  const std::size_t count = GiNaC::is_a<GiNaC::add>(expanded) ? expanded.nops() : 1;
  for (std::size_t t = 0; t < count; ++t) {
    const ex term = GiNaC::is_a<GiNaC::add>(expanded) ? expanded.op(t) : expanded;
    terms.emplace_back(shown_text(term), term);
  }
  std::sort(terms.begin(), terms.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return terms;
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

// The linear form of EXPANDED; none, with the text of the first term that is not linear in
// NONLINEAR, where there is such a term.
std::optional<LinearForm> split_linear(const ex& expanded, const SymbolSet& unknowns,
                                       std::string& nonlinear) {
  // The terms of each sum gathered first and added once, in time linear in their number.
  TermsOf coefficients;
  GiNaC::exvector rest;
  for (const auto& [text, term] : terms_by_text(expanded)) {
    const ex* u = first_unknown(symbols_of(term), unknowns);
    if (u == nullptr) {
      rest.push_back(term);
      continue;
    }
    if (!add_linear_term(term, *u, unknowns, coefficients)) {
      nonlinear = text;
      return std::nullopt;
    }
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
  std::optional<LinearForm> form = split_linear(expanded, unknowns, nonlinear);
  if (!form) fail_line(line, what + " is not linear: " + nonlinear);
  return std::move(*form);
}

std::optional<LinearForm> linear_form_if_linear(const ex& expanded, const SymbolSet& unknowns) {
  std::string nonlinear;
  return split_linear(expanded, unknowns, nonlinear);
}

}  // namespace qiro::problem_file
