// The command line: every option alone and combined, and every way a command line is refused,
// with the reason it gives.
#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiro {
namespace {

struct Accepted {
  std::vector<std::string> arguments;
  bool help;
  bool version;
  std::optional<std::string> csv;
  std::optional<std::string> estimate = std::nullopt;
  std::optional<std::string> tables = std::nullopt;
  bool sparse = false;
};

TEST(CommandLine, OptionsAloneAndCombined) {
  const Accepted cases[] = {
      {{}, false, false, std::nullopt},
      {{"--help"}, true, false, std::nullopt},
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
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = read_command_line(c.arguments);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.csv_file, c.csv);
    EXPECT_EQ(line.estimate_file, c.estimate);
    EXPECT_EQ(line.tables_file, c.tables);
    EXPECT_EQ(line.sparse, c.sparse);
  }
}

struct Refused {
  std::vector<std::string> arguments;
  std::string reason;
};

TEST(CommandLine, RefusalsSayWhy) {
  const Refused cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-h"}, "unknown option -h"},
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
      read_command_line(c.arguments);
      ADD_FAILURE() << "accepted";
    } catch (const CommandLineError& error) {
      EXPECT_EQ(error.what(), c.reason);
    }
  }
}

TEST(CommandLine, UsageHelpAndVersion) {
  EXPECT_EQ(usage_text("qiro"),
            "usage: qiro [--csv FILE] [--estimate FILE] [--tables FILE] [--sparse] [--guess FILE] [--newton-tol VALUE] [--newton-max COUNT]\r\n"
            "       qiro --help | --version\r\n");
  EXPECT_EQ(help_text("qiro-example-bessel"),
            "usage: qiro-example-bessel [--csv FILE] [--estimate FILE] [--tables FILE] "
            "[--sparse] [--guess FILE] [--newton-tol VALUE] [--newton-max COUNT]\r\n"
            "       qiro-example-bessel --help | --version\r\n"
            "Solves the problem posed by QIRO-INPUT.DAT and the program's problem definition,\r\n"
            "and writes the report QIRO-OUTPUT.DAT, both in the working directory.\r\n"
            "  --csv FILE       write every derivative of every unknown at every node, full "
            "precision\r\n"
            "  --estimate FILE  estimate the error by solving again on the grids of N/2 and N/4\r\n"
            "  --tables FILE    list every entry that the problem definition set, codes decoded\r\n"
            "  --sparse         solve through a sparse system, in time linear in N\r\n"
            "  --guess FILE     start Newton's method from a solution written by --csv\r\n"
            "  --newton-tol VALUE  Newton's method: tolerance of the scaled correction (1e-10)\r\n"
            "  --newton-max COUNT  Newton's method: the most linear solves (50)\r\n"
            "  --help           show this text and exit\r\n"
            "  --version        show the program's name and version and exit\r\n");
  EXPECT_EQ(version_text("qiro"), "qiro " QIRO_EXPECTED_VERSION "\r\n");
}

}  // namespace
}  // namespace qiro
