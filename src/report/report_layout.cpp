#include "report/report_layout.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "report/record_writer.hpp"

namespace qiro {

namespace {

// Column labels by derivative order; the third column group reaches order 11.
constexpr std::array<std::string_view, 12> kDerivativeLabels = {
    "(X)   ", "'(X)  ", "''(X) ", "'''(X)", "(4TH) ", "(5TH) ",
    "(6TH) ", "(7TH) ", "(8TH) ", "(9TH) ", "(10TH)", "(11TH)"};

constexpr int kColumnsPerGroup = 4;
constexpr int kGroupStarts = 3;

void write_items(RecordSink& report, std::string_view format,
                 const std::vector<FieldItem>& items) {
  report.write_record(render_formatted(format, items));
}

void write_heading_row(RecordSink& report, std::int32_t J, int first_order, int last_column) {
  std::vector<FieldItem> items;
  for (int k = 0; k <= last_column; ++k) {
    items.emplace_back(std::string_view("Y"));
    items.emplace_back(J);
    items.emplace_back(kDerivativeLabels[first_order + k]);
  }
  write_items(report, "(1X,'NODE',9X,'X',6X,4(3X,A1,I3,A6,3X))", items);
}

void write_data_row(RecordSink& report, const Table<double, 3>& YSOL, std::int32_t J,
                    std::int32_t l, std::int32_t N, double A, double B, int first_order,
                    int last_column) {
  const double x = ((B - A) * l) / N + A;
  std::vector<FieldItem> items{l, x};
  for (int k = 0; k <= last_column; ++k) items.emplace_back(YSOL(J, first_order + k, l));
  write_items(report, "(1X,I3,1X,E12.5,4(1X,E12.5))", items);
}

}  // namespace

void write_header_block(RecordSink& report, double A, double B, std::int32_t R, std::int32_t MM,
                        std::int32_t T, std::int32_t N, std::int32_t MDL, std::int32_t MPT) {
  write_list(report, {" ************************************************"});
  write_list(report, {" **  THE BEGINNING OF SUBROUTINE QIRO-ZOL2022  **"});
  write_list(report, {" **     FOR SOLVING BOUNDARY VALUE PROBLEM     **"});
  write_list(report, {" **          NOW DATE __      __.____,______   **"});
  write_list(report, {" ************************************************"});
  write_formatted(report, "(1X,A,1X,A,G8.3,4X,A,G8.3)",
                  {std::string_view("THE EQUATION IS ON THE INTERVAL [A,B]: "),
                   std::string_view("A="), A, std::string_view("B="), B});
  write_formatted(report, "(1X,A,I3)",
                  {std::string_view("THE NUMBER OF THE EQUATIONS       :   R="), R});
  write_list(report, {" THE LARGEST ORDER OF DERIVATES"});
  write_formatted(report, "(1X,A,I3)",
                  {std::string_view("                 IN THE EQUATIONS :  MM="), MM});
  write_formatted(report, "(1X,A,I3)",
                  {std::string_view("THE NUMBER OF THE BOUNDARY CONDITIONS:T="), T});
  write_formatted(report, "(1X,A,I3)",
                  {std::string_view("THE NUMBER OF INTERPOLATING POINT :   N="), N});
  write_formatted(report, "(1X,A,I3)",
                  {std::string_view("THE TYPE OF INTERPOLATING FUNCTION: MDL="), MDL});
  write_formatted(report, "(1X,A,I3)",
                  {std::string_view("PRINTOUT FOR Y(X),...,Y[MPART](X) : MPT="), MPT});
}

void write_solved_record(RecordSink& report) { write_list(report); }

void write_result_banner(RecordSink& report) {
  write_list(report, {"      *************************************"});
  write_list(report, {"      **   OUTPUT OF EQUATION SOLUTIONS  **"});
  write_list(report, {"      *************************************"});
}

void write_closing_line(RecordSink& report) {
  write_list(report, {"  ****** THE END OF SUBROUTINE TORVEX ******"});
}

void PRTSOL(RecordSink& report, const Table<double, 3>& YSOL, std::int32_t J, std::int32_t N,
            std::int32_t LEVEL, double A, double B, std::int32_t /*MM*/, std::int32_t /*R*/) {
  for (int group = 0; group < kGroupStarts; ++group) {
    const int first_order = group * kColumnsPerGroup;
    const int last_column = std::min(LEVEL - first_order, kColumnsPerGroup - 1);
    write_heading_row(report, J, first_order, last_column);
    for (std::int32_t l = 0; l <= N; ++l) {
      if (l % 5 == 0) write_formatted(report, "(X)");
      write_data_row(report, YSOL, J, l, N, A, B, first_order, last_column);
    }
    write_formatted(report, "(1X,78(1H-))");
    if (first_order + kColumnsPerGroup - 1 >= LEVEL) return;
  }
}

}  // namespace qiro
