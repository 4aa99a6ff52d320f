// Values between the nodes: every derivative of a function whose derivatives 0..M are known
// at the nodes, by two-point Hermite interpolation on the subinterval that holds the point.
//
// Derivative k at x is the polynomial of degree 2(M-k)+1 that takes derivatives k..M of the
// function at the two nodes around x: from exact nodal values its error falls as
// h^(2(M-k)+2), h the width of the subinterval, so the values keep the accuracy of the nodes
// for the low derivatives, while derivative M itself is interpolated linearly (error h^2).
// The nodes are a vector of abscissas, equally spaced or not.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table.hpp"

namespace qiro {

// Interpolates derivatives 0..M of unknown J at X.
//   nodes  in   (0:N) the abscissas of the nodes, strictly ascending or strictly descending
//   YSOL   in   (1:R, 0:MM, 0:N) YSOL(J,k,l) derivative k of unknown J at node l, k = 0..M
//   J      in   the unknown
//   M      in   its highest derivative order, M <= MM
//   X      in   the point, between the first and the last node (inclusive)
//   D      out  (0:M) derivative k at X; at a node, the node's values themselves
void interpolate_derivatives(const std::vector<double>& nodes, const Table<double, 3>& YSOL,
                             std::int32_t J, std::int32_t M, double X, std::vector<double>& D);

}  // namespace qiro
