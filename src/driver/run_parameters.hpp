// The run parameters and per-equation arrays read from the input file, and the checks made on
// them before the solve.
#pragma once

#include <cstdint>

#include "base/table.hpp"
#include "driver/input_reader.hpp"

namespace qiro {

struct RunParameters {
  std::int32_t R = 0;
  std::int32_t T = 0;
  std::int32_t MPT = 0;
  std::int32_t MDL = 0;
  std::int32_t N = 0;
  double A = 0.0;
  double B = 0.0;
  Table<std::int32_t, 1> MORD;  // (1:R)
  Table<std::int32_t, 1> MAUX;  // (1:R)
};

// Reads the six record groups of the input file. Throws RunTimeError for a reading error and
// F6772 when storage for MORD and MAUX cannot be obtained.
RunParameters read_run_parameters(InputReader& reader);

// Throws RunRejected, with the text of the report record, for an integration type other than
// 1 or 2 and for parameters outside what the solver relies on.
void check_run_parameters(const RunParameters& parameters);

}  // namespace qiro
