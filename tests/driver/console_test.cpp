// Carriage control of console records and the pending line end.
#include "driver/console.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qiro {
namespace {

// What the console wrote for the given records, followed by the end of the program.
std::string shown(const std::vector<std::string>& console_records) {
  std::FILE* out = std::tmpfile();
  Console console(out, stdin);
  for (const std::string& record : console_records) console.write_record(record);
  console.end_pending_line();
  console.flush();
  std::rewind(out);
  std::string text;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
  std::fclose(out);
  return text;
}

TEST(Console, CarriageControl) {
  struct Case {
    std::vector<std::string> records;
    std::string shown;
  };
  const Case cases[] = {
      {{}, ""},
      {{" one"}, "one\r\n"},
      {{" one", " two"}, "one\r\ntwo\r\n"},
      {{" one", "0two"}, "one\r\n\r\ntwo\r\n"},
      {{"0two"}, "\r\ntwo\r\n"},
      {{" one", "1two"}, "one\r\n\f\r \rtwo\r\n"},
      {{"1two"}, "\r\n\f\r \rtwo\r\n"},
      {{" one", "+two"}, "one\rtwo\r\n"},
      {{" one", "xtwo"}, "one\r\ntwo\r\n"},
      {{" "}, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown(c.records), c.shown);
  }
}

}  // namespace
}  // namespace qiro
