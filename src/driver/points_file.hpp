// The points file of --at: the abscissas at which the values between the nodes are written,
// one a line.
#pragma once

#include <string>
#include <vector>

namespace qiro {

// Reads the abscissas of the file NAME: one number a line, in the forms of a C++ double
// (1, -0.5, 2.5e-3), blanks, tabs and a CR at either side allowed; lines that are empty or
// hold only blanks are passed over. Throws RunTimeError F6416 (OPEN) when the file does not
// exist, F6414 when it may not be opened, F6500 (READ) on a read error, F6103 (READ) for a
// line that is not one finite number (naming the line), and F6501 (READ) for a file without a
// number.
std::vector<double> read_points_file(const std::string& name);

}  // namespace qiro
