// The labels of the solution's columns, in the pattern of the report's headings.
#include "plot_model.hpp"

namespace qiro::plot {

std::string quoted(std::string_view text) {
  return std::string("\"").append(printable(text)).append("\"");
}

std::string derivative_label(int order) {
  if (order >= static_cast<int>(report_texts::kDerivativeLabels.size())) {
    // The suffix is fixed, so the table has to cover the orders whose ordinals do not end in TH.
    return std::string("(").append(std::to_string(order)).append("TH)");
  }
  const std::string_view label = report_texts::kDerivativeLabels[order];
  // Cuts the padding blanks at both ends: with the first non-blank at 2 and the last at 5, four
  // characters remain. An all-blank entry would make substr throw.
  const std::size_t first = label.find_first_not_of(' ');
  return std::string(label.substr(first, label.find_last_not_of(' ') - first + 1));
}

std::string column_label(int unknown, int order) {
  // The trimmed order label joins the number directly.
  return std::string(report_texts::kUnknownLetter)
      .append(" ")
      .append(std::to_string(unknown))
      .append(derivative_label(order));
}

}  // namespace qiro::plot
