// The first iterate of a nonlinear problem read from a solution that --csv wrote (--guess).
#pragma once

#include <string>

#include "solver/newton/nonlinear_run.hpp"

namespace qiro {

// Reads the CSV file NAME: the header "unknown,node,x,d0,...", then one record per unknown j
// and node m (unknowns outermost, nodes ascending), its derivatives 0..MORD(j) in the cells
// d0.., the cells above MORD(j) empty. Lines may end in CR LF or LF.
// Throws RunRejected, naming the file and the line, for a file that cannot be read, a header
// or a record of another form, a number that cannot be read, records out of order, and
// unknowns on different nodes.
SolutionOnNodes read_guess_file(const std::string& name);

}  // namespace qiro
