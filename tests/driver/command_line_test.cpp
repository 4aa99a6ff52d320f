// The command line: every option alone and combined, and every way a command line is refused,
// with the reason it gives.
#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/run_texts.hpp"

namespace qiro {
namespace {

// Two kinds of table drive these tests. A row of accepted arguments is read by read_command_line
// and the result compared field by field, while a row of refused ones must end in a
// CommandLineError whose text is the row's reason. Rows of Accepted are filled by position, so a
// new member belongs at the end with a default, or the existing rows would shift their values. The
// last test compares the printed texts instead.
struct Accepted {
  std::vector<std::string> arguments;
  bool help;
  bool version;
  std::optional<std::string> csv;
  std::optional<std::string> estimate = std::nullopt;
  std::optional<std::string> tables = std::nullopt;
  bool sparse = false;
  // Stays 0 when --order is not given. It cannot be mistaken for a request, since "--order 0" is
  // refused below.
  std::int32_t order = 0;
};

// A value may follow as the next argument or after "=". Only the second form can carry a name that
// begins with a dash: "--csv=-odd.csv" is accepted here, but "--csv -x.csv" is refused below as a
// missing FILE. Asking for help does not discard the other options, so "dir/s.csv" is still
// expected beside --help.
TEST(CommandLine, OptionsAloneAndCombined) {
  const Accepted cases[] = {
      {{}, false, false, std::nullopt},
      {{"--help"}, true, false, std::nullopt},
      {{"-h"}, true, false, std::nullopt},
      {{"--version"}, false, true, std::nullopt},
      {{"--csv", "s.csv"}, false, false, "s.csv"},
      {{"--csv=s.csv"}, false, false, "s.csv"},
      {{"--csv=-odd.csv"}, false, false, "-odd.csv"},
      {{"--csv", "dir/s.csv", "--help"}, true, false, "dir/s.csv"},
      {{"--version", "--help"}, true, true, std::nullopt},
      {{"--estimate", "e.csv"}, false, false, std::nullopt, "e.csv"},
      {{"--estimate=e.csv", "--csv", "s.csv"}, false, false, "s.csv", "e.csv"},
      {{"--tables", "t.txt", "--estimate", "e.csv", "--csv=s.csv"}, false, false, "s.csv",
       "e.csv", "t.txt"},
      {{"--sparse"}, false, false, std::nullopt, std::nullopt, std::nullopt, true},
      {{"--csv", "s.csv", "--sparse", "--estimate", "e.csv"}, false, false, "s.csv", "e.csv",
       std::nullopt, true},
      {{"--order", "6"}, false, false, std::nullopt, std::nullopt, std::nullopt, false, 6},
      {{"--order=2"}, false, false, std::nullopt, std::nullopt, std::nullopt, false, 2},
      {{"--order", "10", "--sparse", "--csv", "8"}, false, false, "8", std::nullopt,
       std::nullopt, true, 10},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // The empty second argument means that the problem definition reads no files, so no output
    // name can clash with one.
    const CommandLine line = read_command_line(c.arguments, {});
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    // Comparing optionals keeps an option that was not given apart from one given with some name.
    EXPECT_EQ(line.csv_file, c.csv);
    EXPECT_EQ(line.estimate_file, c.estimate);
    EXPECT_EQ(line.tables_file, c.tables);
    EXPECT_EQ(line.sparse, c.sparse);
    EXPECT_EQ(line.order, c.order);
  }
}

struct Refused {
  std::vector<std::string> arguments;
  // The whole message, compared exactly, so a change of wording has to be made here too.
  std::string reason;
};

// The value 4294967302 is 2^32 + 6 and would pass as order 6 if it were cut to 32 bits. File names
// are compared by where they lead, not by spelling: "x/../a.csv" clashes with "a.csv". The clash
// of --estimate with --csv is worded the same whichever comes first.
TEST(CommandLine, RefusalsSayWhy) {
  const Refused cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-h", "--help"}, "--help is given twice"},
      {{"--"}, "unknown option --"},
      {{"--CSV", "s.csv"}, "unknown option --CSV"},
      {{"s.csv"}, "unexpected argument s.csv"},
      {{"-"}, "unexpected argument -"},
      {{"--csv", "s.csv", "extra"}, "unexpected argument extra"},
      {{"--csv"}, "missing FILE after --csv"},
      {{"--csv="}, "missing FILE after --csv"},
      {{"--csv", "--help"}, "missing FILE after --csv"},
      {{"--csv", "-x.csv"}, "missing FILE after --csv"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--version="}, "--version takes no value"},
      {{"--csv", "a.csv", "--csv", "b.csv"}, "--csv is given twice"},
      {{"--help", "--help"}, "--help is given twice"},
      {{"--sparse=yes"}, "--sparse takes no value"},
      {{"--sparse", "--sparse"}, "--sparse is given twice"},
      {{"--estimate"}, "missing FILE after --estimate"},
      {{"--order"}, "missing P after --order"},
      {{"--order", "-4"}, "missing P after --order"},
      {{"--order", "7"}, "--order 7: the order must be 2, 4, 6, 8 or 10"},
      {{"--order", "0"}, "--order 0: the order must be 2, 4, 6, 8 or 10"},
      {{"--order", "12"}, "--order 12: the order must be 2, 4, 6, 8 or 10"},
      {{"--order", "6.0"}, "--order 6.0: the order must be 2, 4, 6, 8 or 10"},
      {{"--order", " 6"}, "--order  6: the order must be 2, 4, 6, 8 or 10"},
      {{"--order", "4294967302"}, "--order 4294967302: the order must be 2, 4, 6, 8 or 10"},
      {{"--order", "6", "--order=8"}, "--order is given twice"},
      {{"--csv", "a.csv", "--estimate", "a.csv"}, "--estimate a.csv names the same file as --csv"},
      {{"--estimate", "a.csv", "--csv", "x/../a.csv"},
       "--estimate a.csv names the same file as --csv"},
      {{"--tables", "t.txt", "--estimate", "t.txt"},
       "--tables t.txt names the same file as --estimate"},
      {{"--tables", "./QIRO-OUTPUT.DAT"},
       "--tables ./QIRO-OUTPUT.DAT names the report file QIRO-OUTPUT.DAT"},
      {{"--csv", "QIRO-OUTPUT.DAT"},
       "--csv QIRO-OUTPUT.DAT names the report file QIRO-OUTPUT.DAT"},
      {{"--csv", "./x/../QIRO-INPUT.DAT"},
       "--csv ./x/../QIRO-INPUT.DAT names the input file QIRO-INPUT.DAT"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    try {
      read_command_line(c.arguments, {});
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining rows are
      // still tried.
      ADD_FAILURE() << "accepted";
    } catch (const CommandLineError& error) {
      EXPECT_EQ(error.what(), c.reason);
    }
  }
}

TEST(CommandLine, NoOutputNamesAFileThatTheProblemDefinitionReads) {
  // Two names, so that a check of the first entry alone would fail on the MORE.DAT row.
  const std::vector<std::string> problem_files = {"QIRO-PROBLEM.DAT", "MORE.DAT"};
  const Refused cases[] = {
      {{"--csv", "QIRO-PROBLEM.DAT"},
       "--csv QIRO-PROBLEM.DAT names the problem file QIRO-PROBLEM.DAT"},
      {{"--tables", "x/../MORE.DAT"}, "--tables x/../MORE.DAT names the problem file MORE.DAT"},
      {{"--estimate", "./QIRO-PROBLEM.DAT"},
       "--estimate ./QIRO-PROBLEM.DAT names the problem file QIRO-PROBLEM.DAT"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    try {
      // The same call as above, but with the problem files given, which is what makes these names
      // refused.
      read_command_line(c.arguments, problem_files);
      ADD_FAILURE() << "accepted";
    } catch (const CommandLineError& error) {
      EXPECT_EQ(error.what(), c.reason);
    }
  }
  // A program whose problem definition reads no file may write one of that name.
  EXPECT_EQ(read_command_line({"--csv", "QIRO-PROBLEM.DAT"}, {}).csv_file, "QIRO-PROBLEM.DAT");
}

// Two program names are used, so a name fixed inside the texts would show.
TEST(CommandLine, UsageHelpAndVersion) {
  EXPECT_EQ(usage_text("qiro"), qiro::testing::usage_of("qiro"));
  EXPECT_EQ(help_text("qiro-example-bessel"),
            qiro::testing::usage_of("qiro-example-bessel") + qiro::testing::kHelpBelowUsage);
  // The version macro must expand to a string literal, because it is joined to its neighbours at
  // compile time. The line ends in CR LF.
  EXPECT_EQ(version_text("qiro"), "qiro " QIRO_EXPECTED_VERSION "\r\n");
}

}  // namespace
}  // namespace qiro
