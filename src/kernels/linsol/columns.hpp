// Column operations of the elimination, vectorised across the rows of a column: subtracting
// a multiple of one column from another (x(i) := x(i) - m(i)*u, a multiply and a separate
// subtract) and finding the entry of largest magnitude, the first among equals.
#pragma once

#include "kernels/kernels.hpp"

namespace qiro::columns {

// The entry of largest magnitude of a column segment, and its position (-1 when no entry is
// above zero in magnitude; NaN entries are never taken).
struct Largest {
  double value = 0.0;
  double magnitude = 0.0;
  Index position = -1;
};

// Returns the first position 0..N-1 of X of largest magnitude.
//   N       in   length of the segment
//   X       in   (N) the segment
Largest find_largest(Index n, const double* x);

// X(i) := X(i) - M(i)*U for i = 0..N-1, then returns the first position of largest magnitude
// of the new X when SEARCH is set.
//   N       in      length of the segments
//   X       in/out  (N) the column updated
//   M       in      (N) the multipliers; does not overlap X
//   U       in      the pivot row entry
//   SEARCH  in      whether to search the new X
Largest subtract_multiple(Index n, double* x, const double* m, double u, bool search);

}  // namespace qiro::columns
