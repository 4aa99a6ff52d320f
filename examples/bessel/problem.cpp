// Bessel's equation of integer order nu, whose coefficients change at every node:
//
//   x^2 y'' + x y' + (x^2 - nu^2) y = 0   on [A,B], A > 0,
//
//   y(A)  = 1                a value at A
//   y'(B) = u'(B)            a derivative at B (integer part 1: node N)
//
// with nu = |MAUX(1)| (only nu^2 enters the equation). Exact solution: the cylinder function
// with value 1 and slope 0 at A,
//
//   u(x) = (pi A / 2) (Y'(A) J(x) - J'(A) Y(x)),   J = J_nu, Y = Y_nu,
//
// (the Wronskian J Y' - J' Y = 2 / (pi x) makes u(A) = 1 and u'(A) = 0), with
// J' = (J_{nu-1} - J_{nu+1}) / 2, likewise Y', and u'' = -u'/x - (1 - nu^2/x^2) u.
// The slope y'(A) is left free by the conditions: its exact value is 0, so the report shows its
// error as it is.
//
// Input: R = 1, T = 2, MORD = (2), MAUX = (nu). The example input takes nu = 1 on [2, 11].
#include <cmath>
#include <numbers>

#include "problem/probdef.hpp"

namespace qiro {

namespace {

double bessel_slope(double nu, double x) {
  if (nu == 0) return -std::cyl_bessel_j(1.0, x);
  return 0.5 * (std::cyl_bessel_j(nu - 1, x) - std::cyl_bessel_j(nu + 1, x));
}

double neumann_slope(double nu, double x) {
  if (nu == 0) return -std::cyl_neumann(1.0, x);
  return 0.5 * (std::cyl_neumann(nu - 1, x) - std::cyl_neumann(nu + 1, x));
}

// u'(x) of the solution with u(A) = 1, u'(A) = 0.
double exact_slope(double nu, double A, double x) {
  const double scale = std::numbers::pi * A / 2;
  return scale * (neumann_slope(nu, A) * bessel_slope(nu, x) -
                  bessel_slope(nu, A) * neumann_slope(nu, x));
}

}  // namespace

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX,
             KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE,
             BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  const double nu = std::abs(MAUX(1));

  KEQ(1, 1, 2) = 1;
  KEQ(1, 1, 1) = 1;
  KEQ(1, 1, 0) = 1;
  const double H = (B - A) / N;
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = A + l * H;
    PEQ(1, 1, 2, l) = x * x;
    PEQ(1, 1, 1, l) = x;
    PEQ(1, 1, 0, l) = x * x - nu * nu;
    FEQ(1, l) = 0.0;
  }

  // Condition 1: the value at A.
  BCODE(1, 1) = 0.08888888;
  BNODE(1, 1) = 0;
  BCOEF(1, 1, 0) = 1.0;
  BVAL(1) = 1.0;

  // Condition 2: the slope at B.
  BCODE(2, 1) = 1.18888888;
  BCOEF(2, 1, 1) = 1.0;
  BVAL(2) = exact_slope(nu, A, B);
}

}  // namespace qiro
