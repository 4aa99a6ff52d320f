/*
 * Keeps what each name of a problem file stands for in the algebra. Exact values are stored as
 * numbers, while evaluated doubles become symbols whose values are kept aside for the evaluator.
 * Symbols of unknowns are made at first request and reused. Binding overwrites silently, so a new
 * name has to pass check_new_name first.
 */
#include "problem_file/scope.hpp"

#include <set>

#include "problem_file/function_table.hpp"

namespace qiro::problem_file {

namespace {

// The language's own words, which no let or index may take.
bool is_reserved(const std::string& word) {
  static const std::set<std::string> reserved = {"let", "for", "equation", "condition", "sum",
                                                 "guess", "parameter", "continue",
                                                 "x",   "y",   "aux",      "A",         "B",
                                                 "N",   "H",   "R",        "T",         "pi"};
  if (reserved.count(word) != 0 || find_language_function(word) != nullptr) return true;
  // Every y followed by digits alone is an unknown: y12 is taken, y1a is free.
  return word.size() > 1 && word[0] == 'y' &&
         word.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

std::string primes(std::int32_t k) { return std::string(static_cast<std::size_t>(k), '\''); }

Scope::Scope(const RunSizes& sizes, double H) {
  const std::pair<const char*, double> values[] = {{"A", sizes.A}, {"B", sizes.B}, {"H", H}};
  for (const auto& [label, value] : values) bind_evaluated(label, value);
  names_["N"] = GiNaC::numeric(sizes.N);
  // Without given counts R and T stay unbound, yet remain reserved words.
  if (sizes.counts_given) {
    names_["R"] = GiNaC::numeric(sizes.R);
    names_["T"] = GiNaC::numeric(sizes.T);
  }
  names_["pi"] = GiNaC::Pi;
}

const GiNaC::ex* Scope::find(const std::string& name) const {
  const auto found = names_.find(name);
  return found != names_.end() ? &found->second : nullptr;
}

void Scope::check_new_name(const Token& name) const {
  if (name.kind != Kind::Name) fail(name.at, "expected a name");
  if (is_reserved(name.text)) fail(name.at, "'" + name.text + "' is a word of the language");
  // Refusing a name already in scope lets unbind simply erase it: no outer value is ever hidden
  // that would need restoring.
  if (names_.count(name.text) != 0 || parameters_.count(name.text) != 0) {
    fail(name.at, "'" + name.text + "' is already a name");
  }
}

void Scope::bind(const std::string& name, const GiNaC::ex& value) { names_[name] = value; }

void Scope::bind_index(const Token& name, std::int32_t value) {
  // The count is never reset: the 100000th binding passes and the next fails.
  if (++repetitions_ > kMaxRepetitions) {
    fail(name.at, "the fors and sums repeat more than " + std::to_string(kMaxRepetitions) +
                      " times in all");
  }
  names_[name.text] = GiNaC::numeric(value);
}

void Scope::unbind(const std::string& name) { names_.erase(name); }

void Scope::bind_evaluated(const std::string& name, double value) {
  // GiNaC tells symbols apart by identity, not by name, so the same s must go into both maps.
  const GiNaC::symbol s(name);
  names_[name] = s;
  values_.add(s, value);
}

const GiNaC::symbol& Scope::derivative_symbol(std::int32_t j, std::int32_t k) {
  const auto key = std::make_pair(j, k);
  auto found = derivatives_.find(key);
  if (found == derivatives_.end()) {
    std::string name = "y";
    name += std::to_string(j) + primes(k);
    found = derivatives_.emplace(key, GiNaC::symbol(name)).first;
  }
  return found->second;
}

const GiNaC::symbol& Scope::point_symbol(const PointKey& key, const std::string& written,
                                         const std::string& point) {
  // The key holds the node, so two spellings of one point share a symbol and keep the texts of the
  // first.
  auto found = points_.find(key);
  if (found == points_.end()) {
    found = points_.emplace(key, PointSymbol{GiNaC::symbol(written), written, point}).first;
  }
  return found->second.s;
}

}  // namespace qiro::problem_file
