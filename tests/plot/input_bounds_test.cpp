// Inputs that never end or are far larger than any report: each is refused after as many bytes
// as the bounds allow, without keeping them, and the bounds hold every report qiro can write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "plot/rendered_reports.hpp"
#include "plot/report_fixtures.hpp"
#include "plot_records.hpp"
#include "plot_report.hpp"

namespace qiro::plot {
namespace {

// A source of PREFIX followed by UNIT over and over, up to TOTAL bytes or without end, that
// counts the bytes it gave out. It keeps nothing but one buffer of units.
class RepeatingSource : public std::streambuf {
 public:
  RepeatingSource(std::string prefix, const std::string& unit, std::optional<std::uint64_t> total)
      : prefix_(std::move(prefix)), total_(total) {
    while (units_.size() < (1u << 16)) units_ += unit;
    setg(prefix_.data(), prefix_.data(), prefix_.data() + prefix_.size());
    given_ = prefix_.size();
  }
  std::uint64_t given() const { return given_; }

 protected:
  int_type underflow() override {
    std::uint64_t size = units_.size();
    if (total_) size = std::min<std::uint64_t>(size, *total_ > given_ ? *total_ - given_ : 0);
    if (size == 0) return traits_type::eof();
    setg(units_.data(), units_.data(), units_.data() + size);
    given_ += size;
    return traits_type::to_int_type(units_[0]);
  }

 private:
  std::string prefix_;
  std::string units_;
  std::optional<std::uint64_t> total_;
  std::uint64_t given_;
};

const std::string header_and_banner =
    fixtures::header(".000    ", "1.00    ", "  1", "  1", "  1", "***", "  1", "  1") +
    fixtures::result_banner;

struct EndlessCase {
  const char* name;
  std::string prefix;
  std::string unit;
  std::optional<std::uint64_t> total;  // none: without end
  InputLimits limits;
  const char* message_part;
  std::uint64_t most_bytes_read;
};

constexpr std::uint64_t piece = 1 << 16;  // what one read of the source may take in advance
const InputLimits one_megabyte = {report_limits.longest_record, 1'000'000};

TEST(InputBounds, RefusesEndlessAndHugeInputsEarly) {
  const EndlessCase cases[] = {
      {"zero bytes without end, as /dev/zero", "", std::string(1, '\0'), std::nullopt,
       report_limits, "line 1 has more than 4096 characters", 4097 + 2 * piece},
      {"300 MB of empty lines", "", "\n", 300'000'000, report_limits,
       "line 1: \"\" is not a record of a qiro report", 2 * piece},
      {"300 MB of empty lines ending in CR LF", "", "\r\n", 300'000'000, report_limits,
       "line 1: \"\" is not a record of a qiro report", 2 * piece},
      {"carriage returns without a line feed", "", "\r", std::nullopt, report_limits,
       "line 1 has more than 4096 characters", 4097 + 2 * piece},
      {"a report, then empty lines without end", fixtures::two_unknowns_n10(),
       "\r\n", std::nullopt, one_megabyte, "more than 1000000 bytes", 1'000'000 + piece},
      {"a table whose rows never end", fixtures::records(header_and_banner) +
       fixtures::records(fixtures::heading("  1", 0, 2)),
       " ***   .50000E+00   .10000E+01   .20000E+01   .30000E+01\r\n", std::nullopt, one_megabyte,
       "more than 1000000 bytes", 1'000'000 + piece},
  };
  for (const EndlessCase& c : cases) {
    SCOPED_TRACE(c.name);
    RepeatingSource source(c.prefix, c.unit, c.total);
    std::istream in(&source);
    try {
      read_report(in, c.limits);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
          << error.what();
    }
    EXPECT_LE(source.given(), c.most_bytes_read);
  }
}

// A source that gives TEXT in pieces of SIZE bytes, one piece per read.
class PiecewiseSource : public std::streambuf {
 public:
  PiecewiseSource(std::string text, std::size_t size) : text_(std::move(text)), size_(size) {
    setg(text_.data(), text_.data(), text_.data());
  }

 protected:
  int_type underflow() override {
    char* const next = egptr();
    char* const end = text_.data() + text_.size();
    if (next == end) return traits_type::eof();
    setg(next, next, next + std::min<std::size_t>(size_, end - next));
    return traits_type::to_int_type(*next);
  }

 private:
  std::string text_;
  std::size_t size_;
};

TEST(InputBounds, ReadsAReportArrivingInPiecesOfAnySize) {
  const std::string report = fixtures::two_groups_n4();
  for (const std::size_t size : {1, 2, 3, 79, 80, 81, 4096}) {
    SCOPED_TRACE(size);
    PiecewiseSource source(report, size);
    std::istream in(&source);
    const Report read = read_report(in);
    ASSERT_EQ(read.tables.size(), 1u);
    ASSERT_EQ(read.tables[0].columns.size(), 6u);
    EXPECT_EQ(read.tables[0].columns[5].values[4]->text, "0.5");
    EXPECT_EQ(read.tables[0].columns[0].values[0]->text, "1e-300");
  }
}

// The bound of a report's size against reports that the report layout writes: every report
// lies within it, and the bytes per node of the widest table are what the bound allows for.
TEST(InputBounds, TheLargestReportHoldsEveryReportOfItsSize) {
  struct SizeCase {
    std::vector<std::int32_t> levels;
    std::int32_t N;
  };
  const SizeCase cases[] = {
      {{11}, 1}, {{11}, 4}, {{11}, 5}, {{11}, 1003}, {{3, 0, 7, 11}, 10},
      {std::vector<std::int32_t>(100, 1), 3}, {std::vector<std::int32_t>(9, 11), 24},
  };
  for (const SizeCase& c : cases) {
    const auto R = static_cast<std::uint64_t>(c.levels.size());
    const std::uint64_t nodes = R * static_cast<std::uint64_t>(c.N + 1);
    const std::uint64_t bound =
        nodes * report_size::per_node + R * report_size::per_unknown + report_size::sections;
    EXPECT_LE(rendered::report_of_constant(-1.5, c.levels, c.N).size(), bound)
        << R << " unknowns, N = " << c.N;
  }
  const std::uint64_t five_nodes = rendered::report_of_constant(-1.5, {11}, 99).size() -
                                   rendered::report_of_constant(-1.5, {11}, 94).size();
  EXPECT_LE(five_nodes, 5 * report_size::per_node);
  EXPECT_GT(five_nodes, 5 * (report_size::per_node - 1));
  EXPECT_GT(largest_report_size, 1'800'000'000u);
  EXPECT_LT(largest_report_size, 1'810'000'000u);
}

}  // namespace
}  // namespace qiro::plot
