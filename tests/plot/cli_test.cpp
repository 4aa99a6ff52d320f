// The command line: outputs written for a report with tables, exit code 1 and no output for a
// report without, exit code 2 for wrong arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot/report_fixtures.hpp"
#include "plot_cli.hpp"
#include "plot_csv.hpp"
#include "plot_report.hpp"

namespace qiro::plot {
namespace {

namespace fs = std::filesystem;

class RunPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("qiro-plot-" + test);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  void write(const char* name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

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
  EXPECT_EQ(read("out.csv"), write_csv(read_report(report)));
  EXPECT_TRUE(read("solution.svg").starts_with("<?xml"));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(RunPlot, FailsWithoutOutputForAStopMessage) {
  write("QIRO-OUTPUT.DAT", fixtures::records("  mdl must be 1 or 2\n"));
  EXPECT_EQ(run({path("QIRO-OUTPUT.DAT"), "-o", path("solution.svg")}), 1);
  EXPECT_NE(err_.str().find("mdl must be 1 or 2"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(path("solution.svg")));
}

TEST_F(RunPlot, FailsForAMissingReport) {
  EXPECT_EQ(run({path("missing.DAT"), "--csv", path("out.csv")}), 1);
  EXPECT_NE(err_.str().find("missing.DAT"), std::string::npos) << err_.str();
}

TEST_F(RunPlot, RefusesWrongArguments) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-o"}, {"a.DAT", "b.DAT", "-o", "x.svg"}, {"--svg", "x"}}) {
    EXPECT_EQ(run(args), 2);
  }
  EXPECT_NE(err_.str().find("usage"), std::string::npos);
}

}  // namespace
}  // namespace qiro::plot
