// CSV files written by hand in the form that qiro writes with --csv: a header row
// "unknown,node,x,d0,...,dMM", one row per unknown and node, empty cells above MORD(j), every
// number the shortest decimal that reads back as the same double, non-finite values as inf,
// -inf and nan.
#pragma once

#include <string>

namespace qiro::plot::csv_fixtures {

// R = 2, MORD = (2, 0), MM = 2, N = 3 on [0, 0.3]: numbers at the ends of the range of doubles
// and with all 17 digits.
inline const std::string two_unknowns_n3 =
    "unknown,node,x,d0,d1,d2\n"
    "1,0,0,1,-0,0.30000000000000004\n"
    "1,1,0.1,1e-300,5e-324,-2.2250738585072014e-308\n"
    "1,2,0.2,1.7976931348623157e+308,-1.7976931348623157e+308,123456789012345680\n"
    "1,3,0.30000000000000004,2.5,-3.25,4.125\n"
    "2,0,0,-1,,\n"
    "2,1,0.1,-2,,\n"
    "2,2,0.2,-3,,\n"
    "2,3,0.30000000000000004,-4,,\n";

// R = 1, MORD = 13, N = 1 on [0, 1]: orders above those a report prints.
inline const std::string order_thirteen_n1 =
    "unknown,node,x,d0,d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13\n"
    "1,0,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14\n"
    "1,1,1,-1,-2,-3,-4,-5,-6,-7,-8,-9,-10,-11,-12,-13,-14\n";

// R = 1, MORD = 1, N = 4 on [0, 2]: values that are not finite.
inline const std::string not_finite_n4 =
    "unknown,node,x,d0,d1\n"
    "1,0,0,1,inf\n"
    "1,1,0.5,nan,2\n"
    "1,2,1,3,-inf\n"
    "1,3,1.5,4,5\n"
    "1,4,2,-nan,6\n";

// R = 3, MORD = (0, 0, 0), MM = 1, N = 1 on [-1, 1]: the column of order 1 is empty throughout.
inline const std::string orders_zero_n1 =
    "unknown,node,x,d0,d1\n"
    "1,0,-1,0.5,\n"
    "1,1,1,0.25,\n"
    "2,0,-1,-0.5,\n"
    "2,1,1,-0.25,\n"
    "3,0,-1,7,\n"
    "3,1,1,8,\n";

}  // namespace qiro::plot::csv_fixtures
