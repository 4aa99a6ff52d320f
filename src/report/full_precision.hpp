// Numbers written in full: the shortest decimal text that reads back as the same double.
#pragma once

#include <cstdint>
#include <string>

namespace qiro {

// The shortest decimal text of VALUE that a correctly rounded conversion reads back as VALUE
// itself, bit for bit (0.1, 1e-05, 32, -0); "inf", "-inf" and "nan" (whatever its sign) for
// the values that are not finite.
std::string full_precision(double value);

}  // namespace qiro
