/*
 * Checks the text of output records, written either by a Fortran-style format or list-directed as
 * plain joined texts. Number fields are rendered by two routes, through a one-field format and by
 * calling the field's own function, and both results must equal the same expected text. Whole
 * records then test how literals, blanks, repeats and items combine, and malformed formats or
 * unsuitable items must throw. Expected texts show blanks as a visible mark, which blanks() turns
 * back before comparing. The last tests pass records through a collecting sink and hold real
 * fields to their exact width.
 */
#include "report/record_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qiro {
namespace {

// The text with every "␣" replaced by one blank, so that expected records read as quoted.
std::string blanks(std::string_view text) {
  constexpr std::string_view kMark = "␣";
  std::string record;
  // The loop header has no step because the advance differs: the whole mark, which takes several
  // bytes in UTF-8, or a single byte. Near the end substr returns a shorter piece, which simply
  // does not match.
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, kMark.size()) == kMark) {
      record += ' ';
      at += kMark.size();
    } else {
      record += text[at++];
    }
  }
  return record;
}

// Building the value from its bits fixes the sign and payload of a NaN, on which the expected text
// depends: 0xFFF8000000000000 reads IND, the same with its last bit set reads QNAN, and one with
// the quiet bit clear reads SNAN.
double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

const double kInfinity = std::numeric_limits<double>::infinity();

struct FieldCase {
  char letter;  // I, E or G
  int w;
  int d;
  FieldItem value;
  const char* expected;
};

std::string single_field(const FieldCase& c) {
  switch (c.letter) {
    case 'I': return render_integer_field(std::get<std::int32_t>(c.value), c.w);
    case 'E': return render_exponent_field(std::get<double>(c.value), c.w, c.d);
    default: return render_general_field(std::get<double>(c.value), c.w, c.d);
  }
}

std::string one_field_format(const FieldCase& c) {
  std::string format = "(";
  format += c.letter;
  format += std::to_string(c.w);
  if (c.letter != 'I') {
    format += '.';
    format += std::to_string(c.d);
  }
  format += ')';
  return format;
}

TEST(RecordWriter, RendersEveryFieldExample) {
  // E keeps the fraction below 1, so 1.2345 is .12345E+01, ten characters after two blanks in
  // E12.5; an exponent of three digits takes the place of the E. G8.3 writes 0.5 as .500 and four
  // blanks, where an exponent would stand. That fills all eight places, so -0.5 gives stars and
  // needs G9.3.
  const std::vector<FieldCase> cases = {
      {'I', 3, 0, 2, "␣␣2"},
      {'I', 3, 0, 10, "␣10"},
      {'I', 3, 0, -5, "␣-5"},
      {'I', 3, 0, 0, "␣␣0"},
      {'I', 3, 0, 1000, "***"},
      {'I', 3, 0, -100, "***"},
      {'E', 12, 5, 1.2345, "␣␣.12345E+01"},
      {'E', 12, 5, -1.2345, "␣-.12345E+01"},
      {'E', 12, 5, 0.0, "␣␣.00000E+00"},
      {'E', 12, 5, -0.0, "␣␣.00000E+00"},
      {'E', 12, 5, 0.3, "␣␣.30000E+00"},
      {'E', 12, 5, 9.999996, "␣␣.10000E+02"},
      {'E', 12, 5, 1e100, "␣␣.10000+101"},
      {'E', 12, 5, 1.2345e99, "␣␣.12345+100"},
      {'E', 12, 5, 1.2345e-101, "␣␣.12345-100"},
      {'E', 12, 5, std::numeric_limits<double>::max(), "␣␣.17977+309"},
      {'E', 12, 5, std::numeric_limits<double>::denorm_min(), "␣␣.49407-323"},
      // A tie rounds away from zero: 0.125 kept to two digits reads 13.
      {'E', 10, 2, 0.125, "␣␣␣.13E+00"},
      {'E', 10, 2, -0.125, "␣␣-.13E+00"},
      {'G', 8, 2, 0.125, "␣.13␣␣␣␣"},
      // Exactly 1.5499999999999999997397...E-4: its 17 digits already read 155.
      {'E', 10, 2, 0.000155, "␣␣␣.16E-03"},
      // 2^-25 = 2.98023223876953125E-8 exactly: digit 18 is a tie, rounded up.
      {'E', 25, 17, std::ldexp(1.0, -25), "␣␣␣.29802322387695313E-07"},
      // 0.1 = 0.1000000000000000055511...: digit 18 is 5.
      {'E', 25, 17, 0.1, "␣␣␣.10000000000000001E+00"},
      {'G', 8, 3, 0.0, ".000␣␣␣␣"},
      {'G', 8, 3, -0.0, ".000␣␣␣␣"},
      {'G', 8, 3, 1.0, "1.00␣␣␣␣"},
      {'G', 8, 3, 0.5, ".500␣␣␣␣"},
      {'G', 8, 3, 2.5, "2.50␣␣␣␣"},
      {'G', 8, 3, 10.0, "10.0␣␣␣␣"},
      {'G', 8, 3, 123.456, "123.␣␣␣␣"},
      {'G', 8, 3, 1234.0, ".123E+04"},
      {'G', 8, 3, 0.05, ".500E-01"},
      {'G', 8, 3, 0.99996, "1.00␣␣␣␣"},
      {'G', 8, 3, 999.95, "********"},
      {'G', 8, 3, -0.5, "********"},
      {'G', 8, 3, -1.0, "********"},
      {'G', 8, 3, -1234.0, "********"},
      {'G', 9, 3, -0.5, "-.500␣␣␣␣"},
      {'G', 9, 3, -1234.0, "-.123E+04"},
      {'E', 12, 5, kInfinity, "␣␣1#INF....."},
      {'E', 12, 5, -kInfinity, "␣␣1#INF....."},
      {'E', 12, 5, from_bits(0xFFF8000000000000), "␣␣1#IND....."},
      {'E', 12, 5, from_bits(0x7FF8000000000000), "␣␣1#QNAN...."},
      {'E', 12, 5, from_bits(0xFFF8000000000001), "␣␣1#QNAN...."},
      {'E', 12, 5, from_bits(0x7FF4000000000000), "␣␣1#SNAN...."},
      {'E', 12, 5, from_bits(0xFFF0000000000001), "␣␣1#SNAN...."},
      {'G', 8, 3, kInfinity, "␣␣1#INF."},
      {'G', 7, 3, from_bits(0x7FF8000000000000), "␣␣1#QNA"},
  };
  // Running each case both ways separates the faults: if only the first comparison fails, the
  // format handling is to blame rather than the rendering of the number.
  for (const FieldCase& c : cases) {
    const std::string format = one_field_format(c);
    SCOPED_TRACE(format);
    const FieldItem items[] = {c.value};
    EXPECT_EQ(render_formatted(format, items), blanks(c.expected));
    EXPECT_EQ(single_field(c), blanks(c.expected));
  }
}

// A format, the items it is given and the record it must make. The test of refusals leaves
// expected empty and does not read it.
struct RecordCase {
  const char* format;
  std::vector<FieldItem> items;
  const char* expected;
};

TEST(RecordWriter, CarriesOutFormats) {
  // Output stops at the first field that has no item left, but literals before it are written:
  // ('X=',I3,'END') without items gives "X=". Blanks from X, or from padding an empty text in A6,
  // appear only if something follows them, while blanks inside an item or a number field stay even
  // at the end. A6 sets a short text to the right, and A2 cuts "ABCDE" to "AB".
  const std::vector<RecordCase> cases = {
      {"(X)", {}, ""},
      {"(1X,78(1H-))", {},
       "␣---------------------------------------"
       "---------------------------------------"},
      {"(1X,A,3X,I3,4X)", {"AB"}, "␣AB"},
      {"(1X,A,3X,I3,4X)", {"AB", 7}, "␣AB␣␣␣␣␣7"},
      {"('X=',I3,'END')", {}, "X="},
      {"('X=',I3,'END',2X)", {5}, "X=␣␣5END"},
      {"(2(1X,I2))", {1, 2}, "␣␣1␣␣2"},
      {"(2(I1,2('AB')),'|')", {1, 2}, "1ABAB2ABAB|"},
      {"(A6,'|',A2,'|',A1)", {"AB", "ABCDE", "Y"}, "␣␣␣␣AB|AB|Y"},
      {"(A,'|',A)", {"  AB  ", "  "}, "␣␣AB␣␣|␣␣"},
      {"(3X,A6,'|',A6)", {"", ""}, "␣␣␣␣␣␣␣␣␣|"},
      {"(1X,G8.3)", {1.0}, "␣1.00␣␣␣␣"},
      {"(1X,'NODE',9X,'X',6X,4(3X,A1,I3,A6,3X))",
       {"Y", 1, "(X)   ", "Y", 1, "'(X)  ", "Y", 1, "''(X) "},
       "␣NODE␣␣␣␣␣␣␣␣␣X␣␣␣␣␣␣␣␣␣Y␣␣1(X)␣␣␣␣␣␣␣␣␣Y␣␣1'(X)␣␣␣␣␣␣␣␣Y␣␣1''(X)␣"},
      {"(1X,I3,1X,E12.5,4(1X,E12.5))",
       {3, (1.0 * 3) / 10 + 0.0, 1.3791, 5.518, 8.48},
       "␣␣␣3␣␣␣.30000E+00␣␣␣.13791E+01␣␣␣.55180E+01␣␣␣.84800E+01"},
      {"(1X,A,1X,A,G8.3,4X,A,G8.3)",
       {"THE EQUATION IS ON THE INTERVAL [A,B]: ", "A=", 0.0, "B=", 1.0},
       "␣THE␣EQUATION␣IS␣ON␣THE␣INTERVAL␣[A,B]:␣␣A=.000␣␣␣␣␣␣␣␣B=1.00␣␣␣␣"},
      {"(1X,A,I3)", {"THE NUMBER OF INTERPOLATING POINT :   N=", 10},
       "␣THE␣NUMBER␣OF␣INTERPOLATING␣POINT␣:␣␣␣N=␣10"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(render_formatted(c.format, c.items), blanks(c.expected));
  }
}

TEST(RecordWriter, RejectsWhatItDoesNotHave) {
  // In (3H--) the count of three takes in the closing parenthesis, which leaves the format open.
  // An item of the wrong type is refused, not converted, so 1 and 1.0 are different cases here. A
  // second item for (I3) is refused as well and does not start a new record.
  const std::vector<RecordCase> cases = {
      {"(F8.3)", {1.0}, ""},      {"(1X,T5)", {}, ""},     {"I3", {1}, ""},
      {"(I3", {1}, ""},           {"(E12)", {1.0}, ""},    {"(0X)", {}, ""},
      {"(1X,'AB)", {}, ""},       {"(3H--)", {}, ""},      {"(I3)", {1.0}, ""},
      {"(E12.5)", {1}, ""},       {"(A)", {1}, ""},        {"(I3)", {1, 2}, ""},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_THROW(render_formatted(c.format, c.items), std::invalid_argument);
  }
}

// The leading blank is added even to an empty list or to a text that starts with a blank itself.
// Items are joined with nothing between them: the gap in " AB CD" comes from the item "AB ".
TEST(RecordWriter, ListDirectedRecordsStartWithOneBlank) {
  EXPECT_EQ(render_list({}), " ");
  const std::string_view mdl[] = {" mdl must be 1 or 2"};
  EXPECT_EQ(render_list(mdl), blanks("␣␣mdl␣must␣be␣1␣or␣2"));
  const std::string_view two[] = {"AB ", "CD"};
  EXPECT_EQ(render_list(two), " AB CD");
}

class RecordCollector : public RecordSink {
 public:
  // The view is copied into a string of its own, so the collected records do not depend on the
  // writer's buffer.
  void write_record(std::string_view record) override { records.emplace_back(record); }
  std::vector<std::string> records;
};

TEST(RecordWriter, HandsEachRecordToItsSink) {
  RecordCollector sink;
  write_formatted(sink, "(X)");
  write_list(sink);
  write_formatted(sink, "(1X,A,I3)", {"R=", 2});
  write_list(sink, {"QIRO DONE!-20230404"});
  // The empty record from (X) must reach the sink too, and the records must arrive in the order of
  // the calls.
  EXPECT_EQ(sink.records,
            (std::vector<std::string>{"", " ", " R=  2", " QIRO DONE!-20230404"}));
}

// A field of another length would shift everything after it in a record. The ranges include pairs
// with no room for the number, such as w = 1 with d = 8, and values such as infinities and NaNs,
// whose text has to be cut to the width.
TEST(RecordWriter, EveryRealFieldHasItsWidth) {
  const double values[] = {0.0, -0.0, 1.0, -9.5, 999.95, 0.99996, 1e-310, -1e308,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::min(), kInfinity,
                           from_bits(0xFFF8000000000000), from_bits(0x7FF0000000000001)};
  for (const double value : values) {
    for (int w = 1; w <= 14; ++w) {
      for (int d = 1; d <= 8; ++d) {
        EXPECT_EQ(render_exponent_field(value, w, d).size(), static_cast<std::size_t>(w));
        EXPECT_EQ(render_general_field(value, w, d).size(), static_cast<std::size_t>(w));
      }
    }
  }
}

}  // namespace
}  // namespace qiro
