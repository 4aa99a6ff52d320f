// The plain loops of RMULT, TVMULT and VMULT: one sum at a time, from 0.0, over the full node
// range in ascending order, each product rounded before it is added. The kernels are compared
// with these bit for bit.
#pragma once

#include <cstdint>

#include "kernels/kernels.hpp"

namespace qiro::reference {

// X := X*AINT, row by row: each new row is formed in W before it replaces the old one.
inline void RMULT(const std::int32_t& N, Matrix& X, const Matrix& AINT, NodeVector& W) {
  for (std::int32_t i = 0; i <= N; ++i) {
    for (std::int32_t k = 0; k <= N; ++k) {
      W(k) = 0.0;
      for (std::int32_t l = 0; l <= N; ++l) W(k) = W(k) + X(i, l) * AINT(l, k);
    }
    for (std::int32_t k = 0; k <= N; ++k) X(i, k) = W(k);
  }
}

// V := transpose(AINT)*V, through W.
inline void TVMULT(const std::int32_t& N, NodeVector& V, const Matrix& AINT, NodeVector& W) {
  for (std::int32_t i = 0; i <= N; ++i) {
    W(i) = 0.0;
    for (std::int32_t j = 0; j <= N; ++j) W(i) = W(i) + AINT(j, i) * V(j);
  }
  for (std::int32_t i = 0; i <= N; ++i) V(i) = W(i);
}

// V := AINT*V, through W.
inline void VMULT(const std::int32_t& N, const Matrix& AINT, NodeVector& V, NodeVector& W) {
  for (std::int32_t i = 0; i <= N; ++i) {
    W(i) = 0.0;
    for (std::int32_t j = 0; j <= N; ++j) W(i) = W(i) + AINT(i, j) * V(j);
  }
  for (std::int32_t i = 0; i <= N; ++i) V(i) = W(i);
}

}  // namespace qiro::reference
