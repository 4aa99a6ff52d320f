// The texts of the report and the shapes of its records: every fixed text a record holds, the
// labels of the derivative columns, the formats of the records, and where the fields of a table
// row stand. The report layout writes its records from these, and qiro-plot reads reports back
// with them, so that the two cannot drift apart. Standard library only: companion programs
// include this header by path and link nothing of the program.
//
// A list-directed record is a blank followed by its one text; a formatted record is what the
// record writer makes of its format and items.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qiro::report_texts {

// The header block: five list-directed records that open every report.
inline constexpr std::string_view kHeaderRule = " ************************************************";
inline constexpr std::array<std::string_view, 5> kHeaderBanner = {
    kHeaderRule,
    " **  THE BEGINNING OF SUBROUTINE QIRO-ZOL2022  **",
    " **     FOR SOLVING BOUNDARY VALUE PROBLEM     **",
    " **          NOW DATE __      __.____,______   **",
    kHeaderRule};

// The echo of the interval: the format, its text and the names before A and B.
inline constexpr std::string_view kIntervalFormat = "(1X,A,1X,A,G8.3,4X,A,G8.3)";
inline constexpr std::string_view kIntervalText = "THE EQUATION IS ON THE INTERVAL [A,B]: ";
inline constexpr std::string_view kAText = "A=";
inline constexpr std::string_view kBText = "B=";

// The echo of one integer parameter: its text, then the value in I3.
inline constexpr std::string_view kEchoFormat = "(1X,A,I3)";
inline constexpr std::string_view kEquationsText = "THE NUMBER OF THE EQUATIONS       :   R=";
// A list-directed record between the echo of R and that of MM.
inline constexpr std::string_view kLargestOrderTitle = " THE LARGEST ORDER OF DERIVATES";
inline constexpr std::string_view kLargestOrderText = "                 IN THE EQUATIONS :  MM=";
inline constexpr std::string_view kConditionsText = "THE NUMBER OF THE BOUNDARY CONDITIONS:T=";
inline constexpr std::string_view kSubintervalsText = "THE NUMBER OF INTERPOLATING POINT :   N=";
inline constexpr std::string_view kRuleText = "THE TYPE OF INTERPOLATING FUNCTION: MDL=";
inline constexpr std::string_view kPrintLevelText = "PRINTOUT FOR Y(X),...,Y[MPART](X) : MPT=";

// The message of a singular system, a list-directed record of the report and of the console.
inline constexpr std::string_view kSingularMessage = "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR";

// The banner of the result section: three list-directed records, the rule, the title, the rule.
inline constexpr std::string_view kResultRule = "      *************************************";
inline constexpr std::string_view kResultTitle = "      **   OUTPUT OF EQUATION SOLUTIONS  **";

// The list-directed record that closes the solve.
inline constexpr std::string_view kClosingLine = "  ****** THE END OF SUBROUTINE TORVEX ******";

// The result table of one unknown: column groups of at most four derivative orders, at most
// three groups (orders 0..11). Each group is a heading row, a data row per node with an empty
// record before every fifth node (0, 5, 10, ...), and a dashed line.
inline constexpr int kColumnsPerGroup = 4;
inline constexpr int kGroupCount = 3;
inline constexpr int kNodesPerBlock = 5;

// Column labels by derivative order; the third column group reaches order 11.
inline constexpr std::array<std::string_view, kColumnsPerGroup * kGroupCount> kDerivativeLabels = {
    "(X)   ", "'(X)  ", "''(X) ", "'''(X)", "(4TH) ", "(5TH) ",
    "(6TH) ", "(7TH) ", "(8TH) ", "(9TH) ", "(10TH)", "(11TH)"};

// The heading row: per column the items kUnknownLetter, the unknown's number and the label of
// the order. It prints kHeadingStart, then per column kHeadingColumnWidth characters (three
// blanks, the letter, the number in I3, the label, three blanks), ending after the last label.
inline constexpr std::string_view kHeadingFormat = "(1X,'NODE',9X,'X',6X,4(3X,A1,I3,A6,3X))";
inline constexpr std::string_view kUnknownLetter = "Y";
inline constexpr std::string_view kHeadingStart = " NODE         X      ";
inline constexpr std::size_t kHeadingColumnWidth = 16;

// The empty record before every fifth node.
inline constexpr std::string_view kNodeBlockFormat = "(X)";

// The data row: the node in I3 and x in E12.5 fill its first kDataRowStart characters, then
// each value takes kDataFieldWidth (a blank and E12.5); the row ends after the last value.
inline constexpr std::string_view kDataRowFormat = "(1X,I3,1X,E12.5,4(1X,E12.5))";
inline constexpr std::size_t kDataRowStart = 17;
inline constexpr std::size_t kDataFieldWidth = 13;

// The dashed line that ends a column group: a blank and kTableEndDashes hyphens.
inline constexpr std::string_view kTableEndFormat = "(1X,78(1H-))";
inline constexpr std::size_t kTableEndDashes = 78;

// TEXT with every byte that is not a printable ASCII character, and the backslash, written as
// \xHH: messages show the bytes of a file, a name or another program's text this way instead
// of sending them to the terminal or breaking a record of the report.
inline std::string printable(std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      shown += c;
    } else {
      shown.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0xf]);
    }
  }
  return shown;
}

// TEXT with every control byte (below 0x20, and 0x7f) written as \xHH and every other byte as
// it is: a message that may quote a name in UTF-8 keeps it, and sends no byte to the terminal
// that moves the cursor or ends the line.
inline std::string without_control_bytes(std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else {
      shown.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0xf]);
    }
  }
  return shown;
}

}  // namespace qiro::report_texts
