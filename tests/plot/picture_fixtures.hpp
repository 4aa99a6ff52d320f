// Solutions in the CSV columns that qiro writes with --csv, computed here from closed forms,
// for the tests of what qiro-plot draws: the values a picture must show come from the same
// formulas, not from the program.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qiro::plot::picture_fixtures {

// A function of x and its derivatives of orders 0..K.
using Derivatives = std::vector<std::function<double(double)>>;

inline std::string shortest(double value) {
  std::array<char, 32> text{};
  return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr);
}

// The abscissa of node L of N on [A, B], as qiro computes it.
inline double node(double A, double B, int N, int l) { return ((B - A) * l) / N + A; }

// The CSV of the unknowns FUNCTIONS (each with its derivatives) at the N + 1 nodes of [A, B].
inline std::string solution_csv(const std::vector<Derivatives>& functions, double A, double B,
                                int N) {
  std::size_t columns = 0;
  for (const Derivatives& f : functions) columns = std::max(columns, f.size());
  std::string csv = "unknown,node,x";
  for (std::size_t k = 0; k < columns; ++k) csv += ",d" + std::to_string(k);
  csv += "\n";
  for (std::size_t j = 0; j < functions.size(); ++j) {
    for (int l = 0; l <= N; ++l) {
      const double x = node(A, B, N, l);
      csv += std::to_string(j + 1) + "," + std::to_string(l) + "," + shortest(x);
      for (std::size_t k = 0; k < columns; ++k) {
        csv += "," + (k < functions[j].size() ? shortest(functions[j][k](x)) : std::string());
      }
      csv += "\n";
    }
  }
  return csv;
}

// y1 = x^2 - 1/2 with y1' = 2x; y2 = 10^6 e^x: values of different size in each panel.
inline const std::vector<Derivatives> parabola_and_exponential = {
    {[](double x) { return x * x - 0.5; }, [](double x) { return 2 * x; }},
    {[](double x) { return 1e6 * std::exp(x); }}};

// What another run might give for the same unknowns: y1 + 1/4 + x/10, y1' + 1/10 and 1.1 y2.
inline const std::vector<Derivatives> parabola_and_exponential_other = {
    {[](double x) { return x * x - 0.5 + 0.25 + x / 10; }, [](double x) { return 2 * x + 0.1; }},
    {[](double x) { return 1.1e6 * std::exp(x); }}};

}  // namespace qiro::plot::picture_fixtures
