// The report file holds every record with its CR LF, in order, whether the records were handed
// to it one by one or many at once.
#include "driver/report_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace qiro {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qiro-report-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
};

// Records of every length from empty to beyond a page of the file, so that groups end at page
// ends, records run across them, and one record is longer than a page.
std::vector<std::string> records_of_many_lengths() {
  std::vector<std::string> records;
  for (std::size_t length = 0; length < 300; length += 7) {
    records.emplace_back(length, static_cast<char>('A' + length % 26));
  }
  records.emplace_back(5000, '-');
  for (std::size_t length = 0; length < 400; length += 3) {
    records.emplace_back(length, static_cast<char>('a' + length % 26));
  }
  return records;
}

TEST_F(ReportFileTest, RecordsHandedTogetherAreTheRecordsWrittenOneByOne) {
  const std::vector<std::string> records = records_of_many_lengths();
  std::string expected;
  for (const std::string& record : records) expected += record + "\r\n";
  const std::vector<std::string_view> views(records.begin(), records.end());

  const fs::path one_by_one = directory_ / "one_by_one";
  const fs::path together = directory_ / "together";
  // An older, longer file is cut when the first record is written.
  std::ofstream(together) << std::string(3 * expected.size(), 'x');
  {
    ReportFile file(one_by_one.string());
    for (const std::string& record : records) file.write_record(record);
    file.close();
  }
  {
    ReportFile file(together.string());
    file.write_record("first");
    file.write_records(views);
    file.write_records({});
    file.write_record("last");
    file.close();
  }
  EXPECT_EQ(contents(one_by_one), expected);
  EXPECT_EQ(contents(together), "first\r\n" + expected + "last\r\n");
}

}  // namespace
}  // namespace qiro
