// qiro-plot: draws the solution in a qiro report or CSV as SVG, PNG or PDF, and/or writes it as
// CSV.
#include <iostream>
#include <string>
#include <vector>

#include "plot_cli.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qiro::plot::run_plot(args, std::cout, std::cerr);
}
