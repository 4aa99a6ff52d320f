/*
 * Checks list-directed reading through InputReader from text held in memory, covering values, null
 * values and the number of each run-time error. Whole files go through read_input, which makes the
 * main program's six calls on one reader, so each call starts where the one before stopped. Single
 * fields go through read_field, which gives each field a reader of its own. Both paths run inside
 * error_of, which turns a thrown RunTimeError into its number, so that a table row can state
 * either a value or an error. The last two tests cover the field length limit and very long
 * records.
 */
#include "driver/input_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/run_end.hpp"

namespace qiro {
namespace {

using namespace std::string_literals;

// The reader is given this name and error_of expects it back in every RunTimeError, so an error
// that loses its channel fails the test.
const std::string kChannel = "QIRO-INPUT.DAT";

// The zero presets matter: a null value or a slash leaves an item as it was, so 0 in an expected
// result can mean "not assigned". Equality is exact, for the reals too.
struct InputValues {
  std::int32_t R = 0, T = 0, MPT = 0, MDL = 0, N = 0;
  double A = 0.0, B = 0.0;
  std::vector<std::int32_t> MORD, MAUX;
  bool operator==(const InputValues&) const = default;
};

// The items point into the vector, so it must not be resized or destroyed before read_list has
// run.
std::vector<InputReader::ListItem> items_of(std::vector<std::int32_t>& values) {
  std::vector<InputReader::ListItem> items;
  for (auto& value : values) items.emplace_back(&value);
  return items;
}

// Reads TEXT as the main program reads its input file: skip, parameters, skip, MORD, skip,
// MAUX, with every value preset to 0.
InputValues read_input(const std::string& text) {
  StringByteSource source(text);
  InputReader reader(source, kChannel);
  InputValues v;
  reader.skip_record();
  const InputReader::ListItem parameters[] = {&v.R, &v.T, &v.MPT, &v.MDL, &v.N, &v.A, &v.B};
  reader.read_list(parameters);
  // R is known only after the parameter list has been read, so the arrays get their size here and
  // not earlier. A negative R counts as 0, since as a size it would become a huge number. With R =
  // 0 both lists are empty, yet each read_list call still takes a record.
  v.MORD.assign(std::max(v.R, 0), 0);
  v.MAUX.assign(std::max(v.R, 0), 0);
  reader.skip_record();
  reader.read_list(items_of(v.MORD));
  reader.skip_record();
  reader.read_list(items_of(v.MAUX));
  return v;
}

// The error number that READ reports, or 0 when it runs without error.
int error_of(const std::function<void()>& read) {
  // Only RunTimeError is caught; an exception of another type leaves the function and fails the
  // running test.
  try {
    read();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.operation(), Operation::Read);
    EXPECT_EQ(error.channel(), kChannel);
    return error.number();
  }
  return 0;
}

// In member order this is R = 2, T = 4, MPT = 2, MDL = 2, N = 10, A = 0, B = 1, then two MORD and
// two MAUX values, as R = 2 asks.
const InputValues kWorked{2, 4, 2, 2, 10, 0.0, 1.0, {2, 2}, {0, 0}};

// The input of the six reads: the title record, then the parameter records PARAMETERS, then
// the rest of the file.
std::string file_with(const std::string& parameters, const std::string& rest) {
  // The parameter text brings its own line ends, so a case can spread the parameters over several
  // records or break off in the middle.
  return "R T MPT MDL N A B\n" + parameters + rest;
}
const std::string kRest = "orders of the unknown functions\n2 2\nauxiliary integers\n0 0\n";

struct FileCase {
  const char* name;
  std::string text;
  InputValues values;  // when error is 0
  int error;
};

TEST(InputReader, ReadsTheInputFileAsTheMainProgramDoes) {
  // Where a list stops decides what the next call sees. In "2 4 2 2 10 0 3*1 5" B takes the first
  // copy of 1, and the other two copies and the 5 are dropped with the record, so MORD still reads
  // 2 2. When MORD is "2", an empty record and "0 0", it becomes 2 and 0, using up the last
  // record, and the next skip ends in 6501. With records 2, 4 and 6 joined, the surplus numbers
  // are ignored and MORD meets "aux", hence 6101.
  const std::vector<FileCase> cases = {
      {"worked example", file_with("2 4 2 2 10 0.0 1.0\n", kRest), kWorked, 0},
      {"CR LF line ends",
       "R T MPT MDL N A B\r\n2 4 2 2 10 0.0 1.0\r\norders\r\n2 2\r\naux\r\n0 0\r\n", kWorked, 0},
      {"last record without line end",
       file_with("2 4 2 2 10 0.0 1.0\n", "orders\n2 2\naux\n0 0"), kWorked, 0},
      {"text after a carriage return is skipped up to the line feed",
       "title\r2 9 9\n2 4 2 2 10 0.0 1.0\rjunk 7\norders\n2 2\naux\n0 0\r", kWorked, 0},
      {"bytes of any value in skipped records",
       "ti\0\xff\x01tle\n2 4 2 2 10 0.0 1.0\n\0orders\0\n\n2 2\naux\n0 0\n"s, kWorked, 0},
      {"commas and D exponent", file_with("2,4,2,2,10,0.,1.D0\n", kRest), kWorked, 0},
      {"split over two records", file_with("2 4 2\n2 10 0 1\n", kRest), kWorked, 0},
      {"repeat in MORD", file_with("2 4 2 2 10 0 1\n", "orders\n2*2\naux\n0 0\n"), kWorked, 0},
      {"blanks and tabs around single commas",
       file_with("2 ,4,2\t2 ,\t10   0,  1\n", kRest), kWorked, 0},
      {"empty and blank records passed over",
       file_with("\n \t\n2 4\n\n2 2 10\n\n0 1\n", kRest), kWorked, 0},
      {"trailing word ignored", file_with("2 4 2 2 10 0.0 1.0 parameters\n", kRest), kWorked, 0},
      {"trailing comma ends the list", file_with("2 4 2 2 10 0 1,\n", kRest), kWorked, 0},
      {"slash directly after a value", file_with("2 4 2 2 10/ 5 5\n", kRest),
       {2, 4, 2, 2, 10, 0.0, 0.0, {2, 2}, {0, 0}}, 0},
      {"leftover repeat copies discarded, not carried into MORD",
       file_with("2 4 2 2 10 0 3*1 5\n", kRest), kWorked, 0},
      {"null value keeps MPT", file_with("2,4,,2,10,0,1\n", kRest),
       {2, 4, 0, 2, 10, 0.0, 1.0, {2, 2}, {0, 0}}, 0},
      {"leading comma is a null value", file_with(",4,2,2,10,0,1\n", "a\nb\nc\nd\n"),
       {0, 4, 2, 2, 10, 0.0, 1.0, {}, {}}, 0},
      {"null values across a record end", file_with("2,4,\n,2,10,0,1\n", kRest),
       {2, 4, 0, 2, 10, 0.0, 1.0, {2, 2}, {0, 0}}, 0},
      {"slash leaves A and B", file_with("2 4 2 2 10 / 5 5\n", kRest),
       {2, 4, 2, 2, 10, 0.0, 0.0, {2, 2}, {0, 0}}, 0},
      {"repeated null values", file_with("2 4 2 2 10 2*\n", kRest),
       {2, 4, 2, 2, 10, 0.0, 0.0, {2, 2}, {0, 0}}, 0},
      {"repeated nulls before a comma", file_with("2*,2 2 10 0 1\n", "a\nb\nc\nd\n"),
       {0, 0, 2, 2, 10, 0.0, 1.0, {}, {}}, 0},
      {"repeat of integers", file_with("3*1, 2 10 0 1\n", "orders\n2 2\naux\n0 0\n"),
       {1, 1, 1, 2, 10, 0.0, 1.0, {2}, {0}}, 0},
      {"slash on a later record", file_with("2 4 2 2 10\n / 5\n", kRest),
       {2, 4, 2, 2, 10, 0.0, 0.0, {2, 2}, {0, 0}}, 0},
      {"R = 0: each empty list still needs a record", file_with("0 0 2 2 10 0 1\n", "a\nb\nc\n"),
       {}, 6501},
      {"records 2, 4 and 6 joined", file_with("2 4 2 2 10 0.0 1.0 2 2 0 0\n", "orders\naux\n"),
       {}, 6101},
      {"MORD runs into a comment", file_with("2 4 2 2 10 0 1\n", "orders\n2\nauxiliary\n0 0\n"),
       {}, 6101},
      {"MORD passes an empty record, then the skip finds no record",
       file_with("2 4 2 2 10 0 1\n", "orders\n2\n\n0 0\n"), {}, 6501},
      {"repeated real given to an integer", file_with("2 4 2 2 2*1.5 1.0\n", kRest), {}, 6101},
      {"file ends after record 4", file_with("2 4 2 2 10 0 1\n", "orders\n2 2\n"), {}, 6501},
      {"file ends inside a list", file_with("2 4 2\n", ""), {}, 6501},
      {"empty file", "", {}, 6501},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputValues values;
    // The assignment happens only if read_input returns, so after an error the values are still
    // the presets and are not compared.
    const int error = error_of([&] { values = read_input(c.text); });
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(values, c.values);
    }
  }
}

// A double holds every 32-bit integer exactly, so one table type serves the integer and the real
// test.
struct FieldCase {
  std::string field;
  double value;  // the integer or real read, when error is 0
  int error;
};

// Reads FIELD, as the one record of the input, into VALUE; returns the error number or 0.
template <typename T>
int read_field(const std::string& field, T& value) {
  // The line end completes the record, so the field is ended by it and not by the end of the
  // input.
  StringByteSource source(field + "\n");
  InputReader reader(source, kChannel);
  const InputReader::ListItem items[] = {&value};
  return error_of([&] { reader.read_list(items); });
}

// This is one character over the limit of 519. The tables also hold fields of exactly 519
// characters, 518 zeros and a 7 or "0.", 516 zeros and a 1, which must still be read.
const std::string kLongField(520, '1');

TEST(InputReader, ConvertsIntegerFields) {
  // A radix stands before #, and both an absent radix and 0 mean 16; 36#Zz is 35*36 + 35 = 1295.
  // Hexadecimal fields may fill all 32 bits, so 16#FFFFFFFF gives -1, whereas 10#2147483648 is
  // held to the signed range and gives 6100. The minus sign counts in the range check, which lets
  // -2147483648 through.
  const std::vector<FieldCase> cases = {
      {"16#1F", 31, 0},          {"#FF", 255, 0},
      {"-7", -7, 0},             {"+7", 7, 0},
      {"0#ff", 255, 0},          {"2#101", 5, 0},
      {"36#Zz", 1295, 0},        {"-16#FF", -255, 0},
      {"16#FFFFFFFF", -1, 0},    {"16#80000000", -2147483648.0, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483648.0, 0},
      {"-10#2147483648", -2147483648.0, 0},
      {"0000000000000000000000042", 42, 0},
      {std::string(518, '0') + "7", 7, 0},
      {"2147483648", 0, 6100},   {"-2147483649", 0, 6100},
      {"10#2147483648", 0, 6100}, {"16#100000000", 0, 6100},
      {"99999999999999999999999", 0, 6100},
      {"16#1#2", 0, 6302},       {"#1#", 0, 6302},
      {"1#1", 0, 6303},          {"37#1", 0, 6303},
      {"99999999999999999999#1", 0, 6303},
      {"2.0", 0, 6101},          {"2.", 0, 6101},
      {"1E1", 0, 6101},          {"1-2", 0, 6101},
      {"+", 0, 6101},            {"--1", 0, 6101},
      {"2#102", 0, 6101},        {"16#", 0, 6101},
      {"1.5#1", 0, 6101},        {"orders", 0, 6101},
      {"1\0"s, 0, 6101},         {"*5", 0, 6101},
      {kLongField, 0, 6101},     {"'a'", 0, 6504},
      {"\"a\"", 0, 6504},        {"(1,2)", 0, 6504},
      {"2*'a'", 0, 6504},        {"0*5", 0, 6502},
      {"0*", 0, 6502},           {"2*3*4", 0, 6503},
      {"2**", 0, 6503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::int32_t value = 0;
    EXPECT_EQ(read_field(c.field, value), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(InputReader, ConvertsRealFields) {
  const double smallest = std::numeric_limits<double>::denorm_min();
  // Underflow gives 0 without error, while overflow is 6102. The size of the whole value decides,
  // not that of its digits or exponent alone: a 1 with 400 zeros and e-400 is 1.0, but with e-50
  // it is 1e350 and overflows. The exponent letter may be missing if a sign is there, so 1.5-3 is
  // 0.0015.
  const std::vector<FieldCase> cases = {
      {"1.0D0", 1.0, 0},
      {"1.e0", 1.0, 0},
      {"+.1E+1", 1.0, 0},
      {"1+0", 1.0, 0},
      {"1", 1.0, 0},
      {"5.", 5.0, 0},
      {".5", 0.5, 0},
      {"1.5-3", 1.5e-3, 0},
      {"-2.5d2", -250.0, 0},
      {"0.1", 0.1, 0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308, 0},
      {"1e-400", 0.0, 0},
      {"4.9E-324", smallest, 0},
      {"1e-99999999999999999999", 0.0, 0},
      {"0e99999999999999999999", 0.0, 0},
      {"0.00000000001e-315", 0.0, 0},
      {std::string("1").append(400, '0').append("e-400"), 1.0, 0},
      {std::string("0.").append(516, '0').append("1"), 0.0, 0},
      {std::string("0.").append(400, '0').append("1e70"), 0.0, 0},
      {"1.0E", 0, 6103},
      {"1.5.3", 0, 6103},
      {"1.5E", 0, 6103},
      {"1.5Q3", 0, 6103},
      {"0.5x", 0, 6103},
      {".", 0, 6103},
      {"E5", 0, 6103},
      {"-", 0, 6103},
      {"1e+", 0, 6103},
      {"1e-+3", 0, 6103},
      {"inf", 0, 6103},
      {"nan", 0, 6103},
      {"0x1p3", 0, 6103},
      {kLongField, 0, 6103},
      {"1e309", 0, 6102},
      {"-1.8e308", 0, 6102},
      {"1e99999999999999999999", 0, 6102},
      {std::string("1").append(400, '0').append("e-50"), 0, 6102},
      {"(1.0,2.0)", 0, 6504},
      {"0*1.0", 0, 6502},
      {"1*2*3", 0, 6503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // No case expects -7, so a read that reports success without storing a value is noticed, even
    // where 0 is expected.
    double value = -7.0;
    EXPECT_EQ(read_field(c.field, value), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(InputReader, SaysWhenAFieldIsTooLong) {
  // The number for an overlong real is 6103, the same as for a malformed one, so only the message
  // tells them apart. That is why this test catches the error itself instead of using read_field.
  StringByteSource source(kLongField);
  InputReader reader(source, kChannel);
  double value = 0.0;
  const InputReader::ListItem items[] = {&value};
  try {
    reader.read_list(items);
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_NE(std::string(error.what()).find("longer than 519"), std::string::npos);
  }
}

TEST(InputReader, PassesOverRecordsOfTenMegabytes) {
  const std::string huge(10'000'000, 'x');
  // The second long run follows the seventh value, so it is passed over as the rest of the record
  // and the field limit does not apply to it.
  EXPECT_EQ(read_input(huge + "\n2 4 2 2 10 0 1 " + huge + "\n" + kRest), kWorked);
  EXPECT_EQ(read_input(file_with("2 4 2 2 10 0 1\n", "o\n2 2\na\n0 0 " + huge)), kWorked);
  // Here the long run is the first field and has to be converted for the integer R, so it fails
  // like the 520-digit field.
  EXPECT_EQ(error_of([&] { read_input(file_with(std::string(10'000'000, '7'), "")); }), 6101);
}

}  // namespace
}  // namespace qiro
