// The CSV holds exactly the printed values of the report, with empty cells where the report
// printed no number or a table has fewer orders.
#include <gtest/gtest.h>

#include <string>

#include "plot/report_fixtures.hpp"
#include "plot_csv.hpp"
#include "plot_report.hpp"

namespace qiro::plot {
namespace {

// Reads reports with read_report and compares what write_csv makes of their tables with CSV text
// written out by hand. Each case pairs a report with its whole expected file, so the header, the
// order of the rows, the form of the numbers and the empty cells are all checked at once.
struct CsvCase {
  const char* name;
  std::string report;
  const char* csv;
};

TEST(WriteCsv, HoldsThePrintedValues) {
  // Every row has as many cells as the header: unknown 2 of the first case has no second
  // derivative, so its rows end in a comma. In the last case node 5 has no number at all and still
  // keeps its row, "1,5,2.5,,".
  const CsvCase cases[] = {
      {"two unknowns of different orders", fixtures::two_unknowns_n10(),
       "unknown,node,x,Y(X),Y'(X),Y''(X)\n"
       "1,0,0,1,2,3\n"
       "1,1,0.1,1.2015,2.302,4.2\n"
       "1,2,0.2,1.416,3.98,5.5\n"
       "1,3,0.3,1.3791,5.518,8.48\n"
       "1,4,0.4,1.8122,6.1,7.1\n"
       "1,5,0.5,2.1,5.8,2.5\n"
       "1,6,0.6,2.5,4.2,-1.25\n"
       "1,7,0.7,2.8,3,-4\n"
       "1,8,0.8,3.05,1.5,-7.5\n"
       "1,9,0.9,3.12,-0.05,-9.1\n"
       "1,10,1,3.09,-1.8,-9.9999\n"
       "2,0,0,-0.5,0.0012345,\n"
       "2,1,0.1,-0.4999,0.002,\n"
       "2,2,0.2,-0.4995,0.006,\n"
       "2,3,0.3,-0.4988,0.01,\n"
       "2,4,0.4,-0.4975,0.016,\n"
       "2,5,0.5,-0.495,0.025,\n"
       "2,6,0.6,-0.491,0.036,\n"
       "2,7,0.7,-0.485,0.049,\n"
       "2,8,0.8,-0.477,0.064,\n"
       "2,9,0.9,-0.466,0.081,\n"
       "2,10,1,-0.45,0.1,\n"},
      {"two column groups, extreme exponents", fixtures::two_groups_n4(),
       "unknown,node,x,Y(X),Y'(X),Y''(X),Y'''(X),Y(4TH),Y(5TH)\n"
       "1,0,-1,1e-300,1e+300,1.2345,9.9999e+98,1.7977e+308,0.5\n"
       "1,1,-0.5,2e-300,5e+299,2.3456,1e+99,-1.7977e+308,0.5\n"
       "1,2,0,3e-300,-2.5e+299,3.4567,1.0001e+99,4.9407e-324,0.5\n"
       "1,3,0.5,4e-300,-7.5e+299,4.5678,-1.2345e-101,-4.9407e-324,0.5\n"
       "1,4,1,5e-300,-1e+300,5.6789,0,2.2251e-308,0.5\n"},
      {"asterisks and non-finite texts", fixtures::unprinted_values_n5(),
       "unknown,node,x,Y(X),Y'(X)\n"
       "1,0,0,1,\n"
       "1,1,0.5,2,3\n"
       "1,2,1,,4\n"
       "1,3,1.5,4,\n"
       "1,4,2,5,6\n"
       "1,5,2.5,,\n"},
  };
  for (const CsvCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is of the full text, so a missing last line feed fails too.
    EXPECT_EQ(write_csv(read_report(c.report)), c.csv);
  }
}

}  // namespace
}  // namespace qiro::plot
