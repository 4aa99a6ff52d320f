// The command line end to end: --help and --version, refused command lines (before any file
// is touched), and the outputs beside the report with what they hold after a solved run, a
// stop and a failed write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/csv_text.hpp"
#include "support/exact_solutions.hpp"
#include "support/result_tables.hpp"
#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

namespace fs = std::filesystem;

const std::string kUsage = usage_of("qiro");

const std::string kOldReport = "an older report\r\n";

// The built-in sample run with the given command line and an older report beside it.
RunSetup sample_run(std::vector<std::string> arguments) {
  RunSetup setup;
  setup.input = sample_input();
  setup.old_report = kOldReport;
  setup.arguments = std::move(arguments);
  return setup;
}

// The files a run leaves when it touched none: the input and the older report, unchanged.
std::map<std::string, std::string> untouched_files() {
  return {{"QIRO-INPUT.DAT", sample_input()}, {"QIRO-OUTPUT.DAT", kOldReport}};
}

TEST(CommandLine, HelpAndVersionTouchNoFile) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string shown;
  };
  const Case cases[] = {
      {"qiro", {"--help"}, kUsage + kHelpBelowUsage},
      {"qiro", {"--version"}, "qiro " QIRO_EXPECTED_VERSION "\r\n"},
      {"qiro-example-bessel", {"-h"}, usage_of("qiro-example-bessel") + kHelpBelowUsage},
      {"qiro-example-bessel", {"--version"}, "qiro-example-bessel " QIRO_EXPECTED_VERSION "\r\n"},
      {"qiro-test-singular", {"--version", "--csv", "s.csv"},
       "qiro-test-singular " QIRO_EXPECTED_VERSION "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + ::testing::PrintToString(c.arguments));
    RunSetup setup = sample_run(c.arguments);
    setup.program = c.program;
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.console_output, c.shown);
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.files, untouched_files());
  }
}

TEST(CommandLine, RefusedBeforeAnyFileIsTouched) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"run"}, "unexpected argument run"},
      {{"--csv"}, "missing FILE after --csv"},
      {{"--csv", "--version"}, "missing FILE after --csv"},
      {{"--version=1"}, "--version takes no value"},
      {{"--csv", "a.csv", "--csv", "b.csv"}, "--csv is given twice"},
      {{"--csv", "QIRO-INPUT.DAT"}, "--csv QIRO-INPUT.DAT names the input file QIRO-INPUT.DAT"},
      {{"--help", "--bogus"}, "unknown option --bogus"},
      {{"--order", "5"}, "--order 5: the order must be 2, 4, 6, 8 or 10"},
  };
  for (const auto& [arguments, reason] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const RunResult result = run_qiro(sample_run(arguments));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.console_output, "");
    EXPECT_EQ(result.error_output, "qiro: " + reason + "\r\n" + kUsage);
    EXPECT_EQ(result.files, untouched_files());
  }
  // A refusal comes before the input file is looked for.
  RunSetup no_input;
  no_input.arguments = {"--bogus"};
  const RunResult result = run_qiro(no_input);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.files.empty());
}

std::string builtin_input(int MPT, int N) {
  return input_with("2 4 " + std::to_string(MPT) + " 2 " + std::to_string(N) + " 0.0 1.0");
}

TEST(Csv, EveryDerivativeInFullPrecisionWhateverMpt) {
  for (const int MPT : {2, 0, -1}) {
    SCOPED_TRACE(MPT);
    RunSetup plain;
    plain.input = builtin_input(MPT, 10);
    RunSetup with_csv = plain;
    with_csv.arguments = {"--csv", "s.csv"};
    const RunResult without = run_qiro(plain);
    const RunResult result = run_qiro(with_csv);
    ASSERT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_EQ(result.console_output, without.console_output);
    EXPECT_EQ(result.report, without.report);
    ASSERT_EQ(result.files.size(), 3u);
    const std::vector<std::string> rows = csv_records(result.files.at("s.csv"));
    ASSERT_EQ(rows.size(), 1u + 2 * 11);
    EXPECT_EQ(rows[0], "unknown,node,x,d0,d1,d2");
    const PrintedValues printed = printed_values(*result.report);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string> row = csv_cells(rows[r]);
      ASSERT_EQ(row.size(), 6u) << rows[r];
      const int j = static_cast<int>(r - 1) / 11 + 1;
      const int l = static_cast<int>(r - 1) % 11;
      EXPECT_EQ(row[0], std::to_string(j));
      EXPECT_EQ(row[1], std::to_string(l));
      EXPECT_EQ(csv_number(row[2]), l / 10.0);
      for (int k = 0; k <= 2; ++k) {
        const double value = csv_number(row[3 + k]);
        // The cubic rule solves this problem exactly: what is left is rounding.
        EXPECT_NEAR(value, builtin_exact(j, k, l / 10.0), 1e-12) << rows[r];
        if (k <= MPT) {
          EXPECT_TRUE(matches_to_printed_digits(printed.at({j, k, l}), value, 0)) << rows[r];
        }
      }
    }
  }
}

TEST(Csv, OrdersAboveAnUnknownsOwnAreEmpty) {
  RunSetup setup;
  setup.program = "qiro-test-mixed_orders";
  setup.input = "R T MPT MDL N A B\n3 4 1 2 4 0 1\norders\n0 1 3\naux\n0 0 0\n";
  setup.arguments = {"--csv", "s.csv"};
  const RunResult result = run_qiro(setup);
  ASSERT_EQ(result.exit_code, 0) << result.error_output;
  const std::vector<std::string> rows = csv_records(result.files.at("s.csv"));
  ASSERT_EQ(rows.size(), 1u + 3 * 5);
  EXPECT_EQ(rows[0], "unknown,node,x,d0,d1,d2,d3");
  const std::size_t filled[] = {1, 2, 4};
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> row = csv_cells(rows[r]);
    ASSERT_EQ(row.size(), 7u);
    const std::size_t orders = filled[(r - 1) / 5];
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(row[3 + k].empty(), k >= orders) << rows[r];
  }
  // y1 = x^3 at node 4, x = 1; y3 = x^4 and its derivatives 4, 12 and 24 at x = 1.
  EXPECT_EQ(csv_cells(rows[5])[2], "1");
  EXPECT_NEAR(csv_number(csv_cells(rows[5])[3]), 1.0, 1e-12);
  const double y3[] = {1, 4, 12, 24};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(csv_number(csv_cells(rows[15])[3 + k]), y3[k], 1e-11);
}

// What a run that ends without a solution leaves of the outputs: nothing under their names,
// no temporary file beside them, and no older file of those names.
void expect_no_outputs(const RunResult& result) {
  for (const auto& [name, text] : result.files) {
    EXPECT_TRUE(name == "QIRO-INPUT.DAT" || name == "QIRO-OUTPUT.DAT") << name;
  }
}

// Places an older s.csv and e.csv in the run directory.
void older_csv(const std::string& directory) {
  for (const char* name : {"/s.csv", "/e.csv"}) {
    std::FILE* file = std::fopen((directory + name).c_str(), "w");
    std::fputs("an older output\n", file);
    std::fclose(file);
  }
}

TEST(Csv, NoneAfterAStop) {
  RunSetup singular;
  singular.program = "qiro-test-singular";
  singular.input = input_with("1 2 2 2 10 0 1", "2", "0");
  RunSetup rejected;
  rejected.input = input_with("2 4 2 3 10 0.0 1.0");
  for (RunSetup setup : {singular, rejected}) {
    setup.arguments = {"--csv", "s.csv", "--estimate", "e.csv"};
    setup.prepare = older_csv;
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 2);
    expect_no_outputs(result);
  }
}

TEST(Csv, ALinkLeadsToItsFileAndAStreamIsWrittenAsItStands) {
  // s.csv is a link to a file outside the run's directory: that file is replaced, the link
  // stays and leads to it.
  std::string outside = (fs::temp_directory_path() / "qiro-outside-XXXXXX").string();
  ASSERT_NE(::mkdtemp(outside.data()), nullptr);
  const std::string target = outside + "/solution.csv";
  std::ofstream(target) << "an older solution\n";
  RunSetup linked = sample_run({"--csv", "s.csv"});
  linked.prepare = [&target](const std::string& directory) {
    fs::create_symlink(target, directory + "/s.csv");
  };
  const RunResult result = run_qiro(linked);
  EXPECT_EQ(result.exit_code, 0);
  std::ifstream in(target);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written.substr(0, 24), "unknown,node,x,d0,d1,d2\n");
  EXPECT_EQ(result.files.at("s.csv"), written);
  EXPECT_EQ(fs::directory_iterator(outside)->path(), target);  // no temporary file left
  fs::remove_all(outside);

  // A device is written as it stands, and stays after a run that stops.
  for (const std::string& input : {sample_input(), input_with("2 4 2 3 10 0.0 1.0")}) {
    RunSetup device = sample_run({"--csv", "/dev/null"});
    device.input = input;
    const RunResult run = run_qiro(device);
    EXPECT_EQ(run.exit_code, input == sample_input() ? 0 : 2) << run.error_output;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

TEST(Csv, NoneAfterAFailedWrite) {
  // The name is taken by a directory: the complete file cannot be given its name.
  RunSetup directory_in_the_way = sample_run({"--csv", "s.csv"});
  directory_in_the_way.prepare = [](const std::string& directory) {
    fs::create_directory(directory + "/s.csv");
  };
  // A file-size limit (its signal ignored) that the report of MPT = 0 and N = 100 stays
  // within (7607 bytes) and the CSV (12943 bytes) does not.
  RunSetup file_size_limit;
  file_size_limit.input = builtin_input(0, 100);
  file_size_limit.arguments = {"--csv", "s.csv", "--estimate", "e.csv"};
  file_size_limit.prefix = {"prlimit", "--fsize=10000", "sh", "-c",
                            "trap '' XFSZ; exec \"$0\" \"$@\""};
  file_size_limit.prepare = older_csv;

  struct Case {
    const char* name;
    RunSetup setup;
    std::string error_head;
  };
  const Case cases[] = {
      {"a directory named s.csv", directory_in_the_way,
       "\r\nrun-time error F6422: WRITE(s.csv)\r\n- "},
      {"file-size limit", file_size_limit, "\r\nrun-time error F6422: WRITE(s.csv)\r\n- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_qiro(c.setup);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console_output, "");
    EXPECT_EQ(result.error_output.substr(0, c.error_head.size()), c.error_head)
        << result.error_output;
    expect_no_outputs(result);
    EXPECT_EQ(records(result.report.value_or("")).back(),
              "   ****** THE END OF SUBROUTINE TORVEX ******");
  }
}

}  // namespace
}  // namespace qiro::testing
