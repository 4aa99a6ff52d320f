// The items of a format string, parsed once before a record is built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qiro {

struct FormatItem {
  enum class Kind {
    kSkip,           // nX: count blanks
    kText,           // 'text' or nH...: text
    kGroup,          // r( ... ): group repeated count times
    kTextField,      // A (width 0: the text whole) or Aw
    kIntegerField,   // Iw
    kExponentField,  // Ew.d
    kGeneralField,   // Gw.d
  };
  Kind kind = Kind::kSkip;
  int count = 1;   // blanks of a skip, repeats of a group
  int width = 0;   // w of a field
  int digits = 0;  // d of Ew.d and Gw.d
  std::string text;
  std::vector<FormatItem> group;
};

// Parses a parenthesised, comma-separated format list made of nX, X, 'text', nH, r( ... ),
// A, Aw, Iw, Ew.d and Gw.d. Throws std::invalid_argument for anything else.
//   FORMAT   in   the format string, e.g. "(1X,I3,1X,E12.5,4(1X,E12.5))"
std::vector<FormatItem> parse_format(std::string_view format);

}  // namespace qiro
