/*
 * Builds the expected and input texts that the end-to-end tests compare or feed to the program.
 * Input texts use plain line feeds, while report records carry no line end until joined() adds CR
 * LF to each.
 */
#include "support/run_texts.hpp"

#include <cstdio>

#include "support/run_qiro.hpp"

namespace qiro::testing {

namespace {

// An integer in I3: right-justified, asterisks when it needs more than three characters.
std::string i3(int value) {
  // The bounds are the widest values that fit: -99 fills all three places and -100 would need
  // four. So 7 becomes two blanks and "7", and 1000 becomes "***".
  if (value < -99 || value > 999) return "***";
  char field[8];
  std::snprintf(field, sizeof field, "%3d", value);
  return field;
}

}  // namespace

std::string input_with(const std::string& parameters, const std::string& orders,
                       const std::string& aux) {
  // The parameter record must list its values in the order of the heading line, R first and B
  // last.
  return "R T MPT MDL N A B\n" + parameters + "\norders\n" + orders + "\naux\n" + aux + "\n";
}

std::string sample_input() { return source_file("sample/QIRO-INPUT.DAT"); }

std::vector<std::string> header_records(int R, int MM, int T, int N, int MDL, int MPT) {
  // The interval is fixed text, so these records match only runs on [0, 1]. R to MPT follow the
  // order of the report, not that of the input record.
  return {
      "  ************************************************",
      "  **  THE BEGINNING OF SUBROUTINE QIRO-ZOL2022  **",
      "  **     FOR SOLVING BOUNDARY VALUE PROBLEM     **",
      "  **          NOW DATE __      __.____,______   **",
      "  ************************************************",
      " THE EQUATION IS ON THE INTERVAL [A,B]:  A=.000        B=1.00    ",
      " THE NUMBER OF THE EQUATIONS       :   R=" + i3(R),
      "  THE LARGEST ORDER OF DERIVATES",
      "                  IN THE EQUATIONS :  MM=" + i3(MM),
      " THE NUMBER OF THE BOUNDARY CONDITIONS:T=" + i3(T),
      " THE NUMBER OF INTERPOLATING POINT :   N=" + i3(N),
      " THE TYPE OF INTERPOLATING FUNCTION: MDL=" + i3(MDL),
      " PRINTOUT FOR Y(X),...,Y[MPART](X) : MPT=" + i3(MPT),
  };
}

std::string joined(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text.append(record).append("\r\n");
  return text;
}

}  // namespace qiro::testing
