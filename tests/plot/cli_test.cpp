// The command line: outputs written for a report with tables, exit code 1 and no output for a
// report without, exit code 2 for wrong arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "plot/csv_fixtures.hpp"
#include "plot/rendered_reports.hpp"
#include "plot/report_fixtures.hpp"
#include "plot_cli.hpp"
#include "plot_csv.hpp"
#include "plot_report.hpp"
#include "support/run_qiro.hpp"

namespace qiro::plot {
namespace {

namespace fs = std::filesystem;

// Runs the command line in the test's own process through run_plot and checks its exit code, its
// messages and the files it leaves. SetUp gives each test an empty scratch directory; write puts
// an input there, run reads it and read fetches what was written. The streams out_ and err_
// collect the text of a test's runs one after another, so a test that compares the messages of
// several runs has to empty them in between. The last test starts the built program instead,
// because a limit on the address space needs a process of its own.
class RunPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory carries the test's name, so tests of this class that run at the same time do
    // not touch each other's files.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("qiro-plot-" + test);
    // A run that ended before TearDown may have left files, and an old solution.svg would make the
    // checks that no picture exists fail.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  // Binary mode keeps CR LF and control bytes as given. The stream is a temporary, closed at the
  // end of the statement, so the file is complete before run opens it.
  void write(const char* name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // A file that cannot be opened reads as an empty string, so a missing output shows up as a
  // failed comparison and not as an exception.
  std::string read(const char* name) const {
    std::ifstream file(path(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  int run(const std::vector<std::string>& args) { return run_plot(args, out_, err_); }

  fs::path dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunPlot, WritesThePictureAndTheTable) {
  const std::string report = fixtures::two_unknowns_n10();
  write("QIRO-OUTPUT.DAT", report);
  EXPECT_EQ(run({path("QIRO-OUTPUT.DAT"), "-o", path("solution.svg"), "--csv", path("out.csv")}),
            0)
      << err_.str();
  // The expected text comes from the same reader and writer, so this checks that the command line
  // joins them rightly; the digits themselves are compared with handwritten text in the tests of
  // write_csv.
  EXPECT_EQ(read("out.csv"), write_csv(read_report(report)));
  EXPECT_TRUE(read("solution.svg").starts_with("<?xml"));
  EXPECT_EQ(err_.str(), "");
}

// The CSV that qiro writes is told from a report by its first row, whatever the file's name:
// every derivative is drawn, and the table written holds its digits.
TEST_F(RunPlot, DrawsTheCsvOfQiroWhateverItsName) {
  // The columns d0 to d13 of the input get the headings of a report, while the numbers below them
  // stay the same.
  const std::string table =
      "unknown,node,x,Y(X),Y'(X),Y''(X),Y'''(X),Y(4TH),Y(5TH),Y(6TH),Y(7TH),Y(8TH),Y(9TH),"
      "Y(10TH),Y(11TH),Y(12TH),Y(13TH)\n"
      "1,0,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14\n"
      "1,1,1,-1,-2,-3,-4,-5,-6,-7,-8,-9,-10,-11,-12,-13,-14\n";
  for (const char* name : {"solution.csv", "QIRO-OUTPUT.DAT", "solution"}) {
    SCOPED_TRACE(name);
    write(name, csv_fixtures::order_thirteen_n1);
    EXPECT_EQ(run({path(name), "-o", path("s.svg"), "--csv", path("out.csv")}), 0) << err_.str();
    EXPECT_EQ(read("out.csv"), table);
    const std::string svg = read("s.svg");
    std::size_t curves = 0;
    // The search goes on one character after the last match, otherwise it would find the same
    // curve forever. One unknown with the orders 0 to 13 gives 14 curves.
    for (std::size_t at = svg.find("class=\"curve\""); at != std::string::npos;
         at = svg.find("class=\"curve\"", at + 1)) {
      ++curves;
    }
    EXPECT_EQ(curves, 14u);
  }
  // The reverse case: a report stays a report although its name ends in .csv.
  write("report.csv", fixtures::two_unknowns_n10());
  EXPECT_EQ(run({path("report.csv"), "--csv", path("out.csv")}), 0) << err_.str();
  EXPECT_EQ(read("out.csv"), write_csv(read_report(fixtures::two_unknowns_n10())));
}

TEST_F(RunPlot, FailsWithoutOutputForAStopMessage) {
  write("QIRO-OUTPUT.DAT", fixtures::records("  mdl must be 1 or 2\n"));
  EXPECT_EQ(run({path("QIRO-OUTPUT.DAT"), "-o", path("solution.svg")}), 1);
  // The text of the stop message has to reach the user, since it tells why there is no table.
  EXPECT_NE(err_.str().find("mdl must be 1 or 2"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(path("solution.svg")));
}

TEST_F(RunPlot, FailsForAMissingReport) {
  EXPECT_EQ(run({path("missing.DAT"), "--csv", path("out.csv")}), 1);
  EXPECT_NE(err_.str().find("missing.DAT"), std::string::npos) << err_.str();
}

// True when TEXT is lines of printable ASCII characters, each ending in LF.
bool printable_lines(const std::string& text) {
  // The test of the last character also refuses an empty text, for which all_of alone would be
  // true. Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or not (above
  // 0x7e).
  return text.ends_with('\n') && std::all_of(text.begin(), text.end(), [](char c) {
           return c == '\n' || (c >= 0x20 && c < 0x7f);
         });
}

// One input that is refused with exit code 1. Without bytes nothing is written first, which is how
// the device, the directory and the missing file are tested.
struct NoReportCase {
  const char* name;
  std::string path;                  // relative: in the test's directory
  std::optional<std::string> bytes;  // written to the file first
  const char* message_part;
};

TEST_F(RunPlot, RefusesWhatIsNoReportInOneLineOfPrintableCharacters) {
  // The record with a zero byte is given with its length 9, as the string would otherwise end at
  // that byte. Its message drops the blanks in front and the line end, and writes the backslash as
  // \x5c, so that a backslash in the input cannot be taken for the start of an escape.
  const NoReportCase cases[] = {
      {"endless zero bytes", "/dev/zero", std::nullopt, "line 1 has more than 4096 characters"},
      {"a directory", ".", std::nullopt, "is a directory"},
      {"control bytes in a stop message", "stop.DAT",
       fixtures::records("  mdl must \x1b[31mbe\x07 1 or 2\n"),
       "\"mdl must \\x1b[31mbe\\x07 1 or 2\""},
      {"a zero byte and a backslash in a record", "zero.DAT", std::string("  a\0b\\c\r\n", 9),
       "\"a\\x00b\\x5cc\""},
      {"control bytes in the name of a missing file", "no\x1b]0;x\x07.DAT", std::nullopt,
       "no\\x1b]0;x\\x07.DAT: cannot be read"},
  };
  for (const NoReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = c.path.starts_with('/') ? c.path : path(c.path.c_str());
    if (c.bytes) write(c.path.c_str(), *c.bytes);
    // Emptied for each case, so that the count of line feeds below is that of one message.
    err_.str("");
    EXPECT_EQ(run({report, "-o", path("solution.svg")}), 1);
    const std::string message = err_.str();
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    EXPECT_EQ(message.find("empty"), std::string::npos) << message;
    EXPECT_TRUE(printable_lines(message)) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_FALSE(fs::exists(path("solution.svg")));
  }
}

// A command line refused with exit code 2; message is only the beginning of what follows the
// program's name.
struct WrongArguments {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(RunPlot, RefusesWrongArguments) {
  // The value "-1" after --orders must be taken as its value and not as an option, and "1," fails
  // for the empty order after the comma. The last two cases are options that have no effect
  // without a picture.
  const WrongArguments cases[] = {
      {{}, "nothing to write: give -o PICTURE and/or --csv CSV"},
      {{"-o"}, "-o needs a value"},
      {{"a.DAT", "b.DAT", "-o", "x.svg"}, "unexpected argument \"b.DAT\""},
      {{"--svg", "x"}, "unexpected argument \"--svg\""},
      {{"-o", "x.jpg"},
       "cannot tell the format of \"x.jpg\": end its name in .svg, .png or .pdf, or give "
       "--format"},
      {{"-o", "x"}, "cannot tell the format of \"x\""},
      {{"-o", "x.svg", "--format", "gif"}, "--format takes svg, png or pdf, not \"gif\""},
      {{"-o", "x.svg", "--orders", "0,a"}, "--orders takes orders 0, 1, ... separated by commas"},
      {{"-o", "x.svg", "--orders", "-1"}, "--orders takes orders"},
      {{"-o", "x.svg", "--orders", "1,"}, "--orders takes orders"},
      {{"--csv", "x.csv", "--log-y"}, "options of the picture without -o PICTURE"},
      {{"--csv", "x.csv", "--compare", "o.csv"}, "options of the picture without -o PICTURE"},
  };
  for (const WrongArguments& c : cases) {
    SCOPED_TRACE(c.message);
    err_.str("");
    EXPECT_EQ(run(c.args), 2);
    EXPECT_TRUE(err_.str().starts_with(std::string("qiro-plot: ") + c.message)) << err_.str();
    EXPECT_NE(err_.str().find("usage"), std::string::npos);
  }
}

TEST_F(RunPlot, ShowsItsVersionAndUsage) {
  EXPECT_EQ(run({"--version"}), 0);
  // The version is a macro that has to be a string literal, because it is joined to its neighbours
  // at compile time.
  EXPECT_EQ(out_.str(), "qiro-plot " QIRO_EXPECTED_VERSION "\n");
  for (const char* help : {"-h", "--help"}) {
    out_.str("");
    EXPECT_EQ(run({help}), 0);
    for (const char* option : {"-o PICTURE", "--format", "--csv", "--orders", "--by-unknown",
                               "--normalise", "--log-x", "--log-y", "--compare", "--version"}) {
      EXPECT_NE(out_.str().find(option), std::string::npos) << option;
    }
  }
  EXPECT_EQ(err_.str(), "");
}

TEST_F(RunPlot, NamesTheComparedFileThatCannotBeRead) {
  write("QIRO-OUTPUT.DAT", fixtures::two_unknowns_n10());
  EXPECT_EQ(run({path("QIRO-OUTPUT.DAT"), "-o", path("s.svg"), "--compare", path("none.csv")}),
            1);
  EXPECT_EQ(err_.str(), "qiro-plot: " + path("none.csv") + ": cannot be read\n");
  EXPECT_FALSE(fs::exists(path("s.svg")));
  err_.str("");
  // Exit code 1 and not 2: the argument is well formed, and only the tables, which end at order 2,
  // show that nothing can be drawn.
  EXPECT_EQ(run({path("QIRO-OUTPUT.DAT"), "-o", path("s.svg"), "--orders", "7"}), 1);
  EXPECT_EQ(err_.str(), "qiro-plot: " + path("QIRO-OUTPUT.DAT") +
                            ": no unknown has a derivative of the orders asked for\n");
}

// The program with an address space that the tables of a large report do not fit in: it says so
// and ends with exit code 1; with no limit it reads the same report. (A sanitized build ends the
// process when operator new finds no memory, instead of throwing, so it cannot take this test.)
TEST(QiroPlotProgram, SaysSoWhenTheTablesDoNotFitInMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator does not throw when memory runs out";
#endif
  // One unknown at 200,001 nodes.
  const std::string report = rendered::report_of_constant(0.5, {3}, 200'000);
  // The run without a limit shows that the report itself is good, so the failure of the other
  // comes from the limit alone.
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "32 MiB of address space" : "no limit");
    testing::RunSetup setup;
    setup.program = "tools/qiro-plot/qiro-plot";
    setup.arguments = {"big.DAT", "--csv", "big.csv"};
    // 33554432 is 32 * 1024 * 1024 bytes.
    if (limited) setup.prefix = {"prlimit", "--as=33554432"};
    setup.prepare = [&report](const std::string& directory) {
      std::ofstream(directory + "/big.DAT", std::ios::binary) << report;
    };
    const testing::RunResult result = testing::run_qiro(setup);
    EXPECT_EQ(result.exit_code, limited ? 1 : 0);
    EXPECT_EQ(result.error_output,
              limited ? "qiro-plot: big.DAT: not enough memory to read and draw the solution\n" : "");
  }
}

}  // namespace
}  // namespace qiro::plot
