// Exact solutions of the problems the program is delivered with, from their closed forms, for
// the tests that compare computed values with them.
#pragma once

namespace qiro::testing {

// y_j^(k)(x), k = 0..2, of the built-in problem on [0, 1]:
//   y1 = x^4 + 3x^3 + x^2 + 4x,  y2 = 12x^2 + 18x + 2.
double builtin_exact(int j, int k, double x);

// The forced oscillator of the examples: y = (1 + x) sin x, k = 0..2 (j is 1).
double oscillator_exact(int j, int k, double x);

// The beam on a foundation of the examples: reaction p = 4 sin 2x (unknown 1, k = 0),
// deflection w = sin 2x (unknown 2, k = 0..4).
double beam_exact(int j, int k, double x);

// Bessel's equation of order 1 of the examples on [2, 11]: the cylinder function with value 1
// and slope 0 at 2, u = (pi/2)*2*(Y1'(2) J1(x) - J1'(2) Y1(x)), k = 0..2 (j is 1), with
// J1' = (J0 - J2)/2, Y1' = (Y0 - Y2)/2 and u'' = -u'/x - (1 - 1/x^2) u.
double bessel_exact(int j, int k, double x);

}  // namespace qiro::testing
