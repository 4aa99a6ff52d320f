// The names in scope while a problem file is read: the names of the run (A, B, H, N, R, T, pi),
// the lets, the indices of the enclosing fors and sums, the abscissa x, and the symbols that
// stand in the algebra for the unknowns: y1'' in an equation, y1''(A) in a condition.
#pragma once

#include <ginac/ginac.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "problem_file/formula_writer.hpp"
#include "problem_file/lexer.hpp"
#include "problem_file/posed_problem.hpp"

namespace qiro::problem_file {

// The most times that the fors and sums of a problem file bind their indices, in all (nested,
// the product of their ranges): far above any real problem (the heat chain at R = 100 binds
// a few hundred), it keeps a short file from running without end.
inline constexpr long kMaxRepetitions = 100000;

// A point value of a condition: derivative d of unknown j at node s.
struct PointKey {
  std::int32_t j;
  std::int32_t d;
  std::int32_t s;
  bool operator<(const PointKey& o) const { return std::tie(j, d, s) < std::tie(o.j, o.d, o.s); }
};

// The symbol of a point value with its texts: "y1'(A)" and its point "A".
struct PointSymbol {
  GiNaC::symbol s;
  std::string written;
  std::string point;
};

std::string primes(std::int32_t k);

class Scope {
 public:
  Scope(const RunSizes& sizes, double H);

  // The value NAME stands for, null where it names nothing.
  const GiNaC::ex* find(const std::string& name) const;
  // Fails unless NAME may be a new let or index: a name, not a word of the language, not yet
  // in scope.
  void check_new_name(const Token& name) const;
  // An exact number (or an index's value) under NAME, until it is unbound.
  void bind(const std::string& name, const GiNaC::ex& value);
  void unbind(const std::string& name);
  // The index NAME of a for or a sum bound to VALUE for one more repetition; fails at NAME
  // beyond kMaxRepetitions.
  void bind_index(const Token& name, std::int32_t value);
  // A constant evaluated now, which stands in the algebra as a name of its own.
  void bind_evaluated(const std::string& name, double value);

  const GiNaC::symbol& x() const { return x_; }
  // The symbol of derivative k of unknown j in an equation.
  const GiNaC::symbol& derivative_symbol(std::int32_t j, std::int32_t k);
  // The derivative symbols by (j, k) ascending.
  const std::map<std::pair<std::int32_t, std::int32_t>, GiNaC::symbol>& derivatives() const {
    return derivatives_;
  }
  // The symbol of a point value, made with its texts at its first use.
  const GiNaC::symbol& point_symbol(const PointKey& key, const std::string& written,
                                    const std::string& point);
  // The point values by key ascending.
  const std::map<PointKey, PointSymbol>& points() const { return points_; }

  const EvaluatorValues& evaluator_values() const { return values_; }

  // The parameter NAME (an unknown of order 1 whose derivative is zero) stands for unknown J.
  void bind_parameter(const std::string& name, std::int32_t j) { parameters_[name] = j; }
  // The unknown of the parameter NAME, 0 where NAME is no parameter.
  std::int32_t parameter(const std::string& name) const {
    const auto found = parameters_.find(name);
    return found != parameters_.end() ? found->second : 0;
  }

 private:
  const GiNaC::symbol x_{"x"};
  std::map<std::string, GiNaC::ex> names_;
  EvaluatorValues values_;
  std::map<std::pair<std::int32_t, std::int32_t>, GiNaC::symbol> derivatives_;
  std::map<PointKey, PointSymbol> points_;
  std::map<std::string, std::int32_t> parameters_;
  long repetitions_ = 0;
};

}  // namespace qiro::problem_file
