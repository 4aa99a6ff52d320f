// Faults of files, storage, input and the console, end to end: each ends in its run-time error
// number and exit code, with the report holding exactly the records written before the fault,
// or in the documented continuation of the pause. The outputs beside the report never destroy
// a file of the user's: a run that may not have the report touches none of them, a stream is
// written as it stands, no output (nor the report) is a file the run reads, and a run ended by
// a termination signal leaves neither a temporary file nor a stale output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kInput = "QIRO-INPUT.DAT";
const std::string kReport = "QIRO-OUTPUT.DAT";

// An unprivileged user, for the faults that rest on permission bits (root ignores them).
constexpr unsigned kNobody = 65534;

// Records 1 to 13 of the report for the built-in problem's orders (MM = 2).
std::string header_block(int R, int T, int N, int MDL, int MPT) {
  return joined(header_records(R, 2, T, N, MDL, MPT));
}

// The run with the program able to use about MEGABYTES of memory: an address-space limit, or
// in a sanitized build (whose shadow memory takes far more address space than any limit
// leaves) the sanitizer's refusal of every larger allocation.
void limit_memory(RunSetup& setup, long megabytes) {
#ifdef __SANITIZE_ADDRESS__
  setup.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=" +
                              std::to_string(megabytes));
#else
  setup.prefix = {"prlimit", "--as=" + std::to_string(megabytes << 20)};
#endif
}

// The run without the privileges that ignore permission bits.
void unprivileged(RunSetup& setup) {
  if (::geteuid() == 0) setup.user_id = kNobody;
}

// What standard error must hold: the run-time error report of NUMBER with OPERATION (": OPEN(",
// ": READ(", ": WRITE(", or none for storage) on CHANNEL, then "- " and a one-line message.
void expect_error_report(const std::string& error_output, const std::string& number,
                         const std::string& operation_part = "",
                         const std::string& channel = "") {
  const std::string head = "\r\nrun-time error " + number +
                           (operation_part.empty() ? "" : operation_part + channel + ")") +
                           "\r\n- ";
  ASSERT_EQ(error_output.substr(0, head.size()), head) << error_output;
  const std::string message = error_output.substr(head.size());
  ASSERT_GE(message.size(), 3u) << error_output;
  EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
  EXPECT_EQ(message.find_first_of("\r\n"), message.size() - 2) << error_output;
}

struct Fault {
  const char* name;
  RunSetup setup;
  std::string number;
  std::string operation_part;  // empty for a storage failure
  std::string channel;
  std::optional<std::string> report;  // after the run; none: no report file
};

void expect_fault(const Fault& fault) {
  SCOPED_TRACE(fault.name);
  const RunResult result = run_qiro(fault.setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.console_output, "");
  expect_error_report(result.error_output, fault.number, fault.operation_part, fault.channel);
  EXPECT_EQ(result.report, fault.report);
}

RunSetup with_input(const std::string& input) {
  RunSetup setup;
  setup.input = input;
  return setup;
}

TEST(Faults, FilesThatMayNotBeOpenedOrWritten) {
  const std::string old_report = "an older report\r\n";
  RunSetup read_only = with_input(sample_input());
  read_only.old_report = old_report;
  read_only.prepare = [](const std::string& directory) {
    ::chmod((directory + "/" + kReport).c_str(), 0444);
  };
  unprivileged(read_only);

  RunSetup closed_directory = with_input(sample_input());
  closed_directory.prepare = [](const std::string& directory) { ::chmod(directory.c_str(), 0555); };
  unprivileged(closed_directory);

  RunSetup unreadable_input = with_input(sample_input());
  unreadable_input.prepare = [](const std::string& directory) {
    ::chmod((directory + "/" + kInput).c_str(), 0);
  };
  unprivileged(unreadable_input);

  RunSetup input_directory;
  input_directory.prepare = [](const std::string& directory) {
    fs::create_directory(directory + "/" + kInput);
  };

  const Fault faults[] = {
      {"report file read-only", read_only, "F6421", ": WRITE(", kReport, old_report},
      {"no write access to the directory", closed_directory, "F6414", ": OPEN(", kReport,
       std::nullopt},
      {"input file unreadable", unreadable_input, "F6414", ": OPEN(", kInput, std::nullopt},
      {"input file a directory", input_directory, "F6500", ": READ(", kInput, ""},
  };
  // Root that may not become another user cannot see the permission bits at work.
  const bool privileges_can_be_dropped = ::geteuid() != 0 || can_become_user(kNobody);
  for (const Fault& fault : faults) {
    if (fault.setup.user_id && !privileges_can_be_dropped) continue;
    expect_fault(fault);
  }
  if (!privileges_can_be_dropped) {
    GTEST_SKIP() << "the faults of permission bits need a run without root's privileges, and "
                    "this process (root) may not become user " << kNobody;
  }
}

// The first records of the sample run, up to and including the row of node 2 of unknown 1,
// whose values x^4 + 3x^3 + x^2 + 4x and its derivatives are exact in five digits.
std::string sample_report_through_node_2() {
  return header_block(2, 4, 10, 2, 2) +
         joined({" ",
                 "       *************************************",
                 "       **   OUTPUT OF EQUATION SOLUTIONS  **",
                 "       *************************************",
                 " NODE         X         Y  1(X)         Y  1'(X)        Y  1''(X) ",
                 "",
                 "   0   .00000E+00   .00000E+00   .40000E+01   .20000E+01",
                 "   1   .10000E+00   .41310E+00   .42940E+01   .39200E+01",
                 "   2   .20000E+00   .86560E+00   .47920E+01   .60800E+01"});
}

// The whole records at the start of REPORT that together take at most LIMIT bytes.
std::string whole_records_within(const std::string& report, std::size_t limit) {
  const std::size_t last_end = report.rfind("\r\n", limit - 2);
  return last_end == std::string::npos ? "" : report.substr(0, last_end + 2);
}

TEST(Faults, DiskFullWhileTheReportIsWritten) {
  const RunResult undisturbed = run_qiro(with_input(sample_input()));
  ASSERT_EQ(undisturbed.exit_code, 0);
  const std::string report = undisturbed.report.value_or("");

  RunSetup device_full = with_input(sample_input());
  device_full.prepare = [](const std::string& directory) {
    fs::create_symlink("/dev/full", directory + "/" + kReport);
  };

  // A file-size limit of 1024 bytes, its signal ignored by the caller: the records through
  // node 2 take 1022 bytes; the next one is refused, and the part of it that reached the file
  // is taken off again.
  RunSetup file_size_limit = with_input(sample_input());
  file_size_limit.prefix = {"prlimit", "--fsize=1024", "sh", "-c", "trap '' XFSZ; exec \"$0\""};
  ASSERT_EQ(sample_report_through_node_2().size(), 1022u);

  // The same with the signal of the limit in its default action, which would end the run.
  RunSetup file_size_signal = with_input(sample_input());
  file_size_signal.prefix = {"prlimit", "--fsize=2100"};

  // The limit one byte short of the report: the closing line is refused, and the run ends
  // there, before the completion line.
  RunSetup last_record = with_input(sample_input());
  last_record.prefix = {"prlimit", "--fsize=" + std::to_string(report.size() - 1)};

  const Fault faults[] = {
      {"report file a link to /dev/full", device_full, "F6422", ": WRITE(", kReport,
       std::nullopt},
      {"file-size limit", file_size_limit, "F6422", ": WRITE(", kReport,
       sample_report_through_node_2()},
      {"file-size limit, its signal not ignored", file_size_signal, "F6422", ": WRITE(", kReport,
       whole_records_within(report, 2100)},
      {"file-size limit at the last record", last_record, "F6422", ": WRITE(", kReport,
       whole_records_within(report, report.size() - 1)},
  };
  for (const Fault& fault : faults) expect_fault(fault);
}

TEST(Faults, StorageExhausted) {
  // NT = 200000006: C1 alone would take 3.2E17 bytes; refused before the header block.
  RunSetup tables_too_large = with_input(input_with("2 4 2 2 100000000 0.0 1.0"));

  // NT = 16386: C1 takes 2.1 GB, beyond an address-space limit of 1 GB (which is no memory
  // limit of the machine or the control group: the allocation fails, after the header).
  RunSetup memory_limit = with_input(input_with("2 4 2 2 8190 0.0 1.0"));
  limit_memory(memory_limit, 1024);

  // NT = (N + 1) R + T overflows 32 bits; the order is derived before the header is written.
  RunSetup order_overflow = with_input(input_with("2 4 2 2 2000000000 0.0 1.0"));

  // MORD and MAUX of 2147483647 elements each take 8 GB apiece.
  RunSetup huge_arrays = with_input(input_with("2147483647 4 2 2 10 0.0 1.0"));
  limit_memory(huge_arrays, 1024);

  const Fault faults[] = {
      {"tables too large", tables_too_large, "F6773", "", "", ""},
      {"memory limit", memory_limit, "F6773", "", "", header_block(2, 4, 8190, 2, 2)},
      {"NT beyond 32 bits", order_overflow, "F6773", "", "", ""},
      {"per-equation arrays", huge_arrays, "F6772", "", "", ""},
  };
  for (const Fault& fault : faults) expect_fault(fault);
}

// The memory a run may use set by a control group of its own: the run sees, in a private
// mount namespace, control-group files that hold only the limit.
class MemoryLimit {
 public:
  // Whether this process can give a run such files: root, with private mount namespaces.
  static bool possible() {
    return ::geteuid() == 0 &&
           std::system("unshare -m sh -c 'mount -t tmpfs qiro-limit /sys/fs/cgroup' "
                       ">/dev/null 2>&1") == 0;
  }

  // Whether /proc/self/cgroup has a line for the unified hierarchy, and one for a v1 memory
  // hierarchy: only those are read.
  static bool has_hierarchy(bool unified) {
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
      const std::size_t first = line.find(':');
      const std::size_t second = line.find(':', first + 1);
      const std::string controllers = line.substr(first + 1, second - first - 1);
      if (unified ? controllers.empty() : ("," + controllers + ",").find(",memory,") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // The run with FILE (below /sys/fs/cgroup) holding LIMIT.
  static void apply(RunSetup& setup, const std::string& file, const std::string& limit) {
    setup.prefix = {"unshare", "-m", "sh", "-c",
                    "mount -t tmpfs qiro-limit /sys/fs/cgroup && mkdir -p /sys/fs/cgroup/memory && "
                    "echo " + limit + " > /sys/fs/cgroup/" + file + " && exec \"$0\""};
  }
};

// The message of a refusal for want of memory, and what it blames (its last words), if given.
void expect_refusal(const RunResult& result, const std::string& blamed = "") {
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.console_output, "");
  EXPECT_EQ(result.report, "");
  const std::string head = "\r\nrun-time error F6773\r\n- the tables of the solve need ";
  EXPECT_EQ(result.error_output.substr(0, head.size()), head) << result.error_output;
  const std::string tail = blamed + "\r\n";
  ASSERT_GE(result.error_output.size(), tail.size());
  EXPECT_EQ(result.error_output.substr(result.error_output.size() - tail.size()), tail)
      << result.error_output;
}

TEST(Faults, StorageBeyondTheMemoryLimitIsRefusedBeforeTheHeader) {
  if (!MemoryLimit::possible()) {
    GTEST_SKIP() << "a memory limit of the run's own needs root and private mount namespaces "
                    "(unshare -m), which this system does not give";
  }
  // The built-in problem at N = 2000 (NT = 4006): C1 takes 128.4 MB, AINT 32.0 MB, its powers
  // AINT^1 and AINT^2 64.1 MB more: beyond 200 MiB (209.7 MB) only with the powers counted. At
  // N = 1000 everything takes less than 60 MB.
  const std::string limit = std::to_string(200 << 20);
  const std::string beyond = input_with("2 4 2 2 2000 0.0 1.0");
  const std::string within = input_with("2 4 2 2 1000 0.0 1.0");
  const char* const allows = " that the memory limit of the run allows";
  struct Case {
    const char* name;
    bool unified;
    std::string file;
    std::string value;
    std::string input;
    bool refused;
  };
  const Case cases[] = {
      {"v2 memory.max", true, "memory.max", limit, beyond, true},
      {"v1 memory.limit_in_bytes", false, "memory/memory.limit_in_bytes", limit, beyond, true},
      {"v2 memory.max, within it", true, "memory.max", limit, within, false},
      {"v2 memory.max of max", true, "memory.max", "max", sample_input(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!MemoryLimit::has_hierarchy(c.unified)) continue;
    RunSetup setup = with_input(c.input);
    MemoryLimit::apply(setup, c.file, c.value);
    const RunResult result = run_qiro(setup);
    if (c.refused) {
      expect_refusal(result, allows);
    } else {
      EXPECT_EQ(result.exit_code, 0) << result.error_output;
      EXPECT_EQ(result.error_output, "");
    }
  }
}

// The local-rule path counts its tables and its system before the header block, as the dense
// path does: 5*10^8 subintervals take PEQ of 48 GB alone.
TEST(Faults, SparseStorageBeyondTheMachineIsRefusedBeforeTheHeader) {
  RunSetup setup = with_input(input_with("2 4 2 2 500000000 0.0 1.0"));
  setup.arguments = {"--sparse"};
  expect_refusal(run_qiro(setup), " of the machine's memory");
}

// The heat chain of 50 cells at N = 2000 takes about 400 MB in the multifrontal solve; under an
// address-space limit of 300 MiB the factorisation's allocations fail. The run ends with the
// storage error, its header written, instead of retrying the BLAS's allocation without end
// (the time limit only bounds a run that would).
TEST(Faults, SparseFactorisationBeyondTheAddressSpaceEndsTheRun) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
#endif
  RunSetup setup = with_input(input_with("50 50 1 2 2000 0.0 1.0", "50*1", "1 49*0"));
  setup.program = "qiro-example-heat_chain";
  setup.arguments = {"--sparse"};
  setup.prefix = {"timeout", "120", "prlimit", "--as=" + std::to_string(300L << 20)};
  const RunResult result = run_qiro(setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.console_output, "");
  expect_error_report(result.error_output, "F6773", "", "");
  EXPECT_EQ(result.report, joined(header_records(50, 1, 50, 2000, 2, 1)));
}

TEST(Faults, StorageBeyondPhysicalMemoryCountsThePowersOfAint) {
  // One unknown of order 7, refused before its problem definition is asked: C1 takes a quarter
  // of the machine's memory, AINT and its seven powers twice as much again. Should the count
  // leave out the powers, the address-space limit makes the allocation of C1 fail instead,
  // after the header block.
  const double physical = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
  const auto N = static_cast<long>(std::sqrt(physical / 32.0));
  RunSetup setup = with_input(input_with("1 7 2 2 " + std::to_string(N) + " 0.0 1.0", "7", "0"));
  limit_memory(setup, 1024);
  expect_refusal(run_qiro(setup));
}

TEST(Faults, AHugeNumberOfEquationsCostsOnlyTheValuesRead) {
  // 100000000 equations, a file that ends after two orders: the arrays (400 MB each) are
  // reserved but not touched, and the list read needs no table of its items.
  RunSetup setup = with_input("R T MPT MDL N A B\n100000000 4 2 2 10 0.0 1.0\norders\n2 2\n");
  limit_memory(setup, 1024);
  expect_fault({"huge R", setup, "F6501", ": READ(", kInput, ""});
}

TEST(Faults, InputThatCannotBeRead) {
  const std::string ten_megabytes(10 << 20, 'x');
  const std::string long_real = "0." + std::string(598, '1');
  const std::string long_integer(600, '1');
  struct Case {
    const char* name;
    std::string input;
    const char* number;
  };
  const Case cases[] = {
      {"empty file", "", "F6501"},
      {"only a title", "R T MPT MDL N A B\n", "F6501"},
      {"only blanks", "   \n \t \n\n  ", "F6501"},
      {"only NUL bytes", std::string(1000, '\0'), "F6501"},
      {"one line of 10 MB", ten_megabytes, "F6501"},
      {"NUL byte in a value", input_with("2 4 2 2 10 0.0 1.0", "2\0 2"s),
       "F6101"},
      {"real field of 600 characters", input_with("2 4 2 2 10 " + long_real + " 1.0"), "F6103"},
      {"integer field of 600 characters", input_with("2 4 2 2 " + long_integer + " 0.0 1.0"),
       "F6101"},
  };
  for (const Case& c : cases) {
    expect_fault({c.name, with_input(c.input), c.number, ": READ(", kInput, ""});
  }
}

TEST(Faults, InputThatNeverEnds) {
  const std::string no_line_feed = "record 1 goes on past 16777216 bytes: no line feed was found";
  // The input file a named pipe that a writer started beside the run fills for ever.
  const auto endless_pipe = [](const std::string& writer) {
    RunSetup setup;
    setup.prepare = [](const std::string& directory) {
      ::mkfifo((directory + "/" + kInput).c_str(), 0644);
    };
    setup.prefix = {"sh", "-c", "{ " + writer + "; } >" + kInput + " 2>/dev/null & exec \"$0\""};
    return setup;
  };
  RunSetup zeros;
  zeros.prepare = [](const std::string& directory) {
    fs::create_symlink("/dev/zero", directory + "/" + kInput);
  };
  const std::string cr_only = "R T MPT MDL N A B\r2 4 2 2 10 0.0 1.0\rorders\r2 2\raux\r0 0\r";
  struct Case {
    const char* name;
    RunSetup setup;
    std::string number;
    std::string message;
  };
  const Case cases[] = {
      {"a link to /dev/zero", zeros, "F6500", no_line_feed},
      {"a title, a carriage return, then NUL bytes for ever",
       endless_pipe("printf 'R\\r'; cat /dev/zero"), "F6500", no_line_feed},
      {"empty records for ever", endless_pipe("printf 'R\\n2 4 2 2 10 0 1\\no\\n'; yes ''"),
       "F6500", "the input goes on past 67108864 bytes without the values the run needs"},
      {"carriage returns alone as line ends", with_input(cr_only), "F6501",
       "end of file: a record is needed but none is left; no line feed was found after the "
       "carriage return that ended record 1, so the rest of the file went with it (lines must "
       "end in LF or CR LF)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_qiro(c.setup);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console_output, "");
    EXPECT_EQ(result.error_output, "\r\nrun-time error " + c.number + ": READ(" + kInput +
                                       ")\r\n- " + c.message + "\r\n");
    EXPECT_EQ(result.report, "");
  }
}

// A problem file for the run of qiro-expr on one unknown of order 2 (R = 1, T = 2, N = 10 on
// [0, 1]): the lines TEXT, then the two conditions unless TEXT gives them.
RunSetup with_problem_file(const std::string& text) {
  RunSetup setup = with_input(input_with("1 2 2 2 10 0 1", "2", "0"));
  setup.program = "qiro-expr";
  const bool conditions = text.find("condition") != std::string::npos;
  const std::string problem =
      text + (conditions ? "" : "condition 1: y1(A) = 0\ncondition 2: y1(B) = 0\n");
  setup.prepare = [problem](const std::string& directory) {
    std::ofstream(directory + "/QIRO-PROBLEM.DAT", std::ios::binary) << problem;
  };
  return setup;
}

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) text += part;
  return text;
}

// Problem files of a few lines that would nest the reader beyond its stack, grow the exact
// algebra without bound or repeat without end stop within the language's bounds, at their
// place: a mistake of the problem file, exit code 2.
TEST(Faults, ProblemFilesBeyondTheLanguagesBounds) {
  if (!fs::exists(build_path("qiro-expr"))) GTEST_SKIP() << "qiro-expr is not built";
  const std::string nested = " is nested more than 256 levels deep";
  const std::string too_long = "an exact number of more than 30000 digits";
  const std::string repeats = "the fors and sums repeat more than 100000 times in all";
  std::string squares = "let a0 = 2\n";
  for (int k = 1; k <= 34; ++k) {
    squares += "let a" + std::to_string(k) + " = a" + std::to_string(k - 1) + "*a" +
               std::to_string(k - 1) + "\n";
  }
  std::string fors;
  for (int k = 1; k <= 20000; ++k) fors += "for i" + std::to_string(k) + " = 1..1: ";
  // The 257th for: 256 prefixes "for iK = 1..1: " of 15 characters for K < 10, 16 for K < 100,
  // 17 for K < 1000 before it.
  const int for_257 = 1 + 9 * 15 + 90 * 16 + 157 * 17;
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"10,000 nested parentheses",
       "equation 1: y1'' = " + repeated("(", 10000) + "x" + repeated(")", 10000) + "\n",
       "1:276: the expression" + nested},
      {"20,000 nested calls",
       "equation 1: y1'' = " + repeated("sin(", 20000) + "x" + repeated(")", 20000) + "\n",
       "1:1044: the expression" + nested},
      {"20,000 for prefixes", fors + "equation 1: y1'' = 0\n",
       "1:" + std::to_string(for_257) + ": the statement holds more than 256 fors"},
      {"a power of 2^40 digits", "equation 1: y1'' = 0*2^(2^40)\n", "1:23: " + too_long},
      {"a power of 10^10 digits", "equation 1: y1'' = 0*10^(10^10)\n", "1:24: " + too_long},
      {"a let squared 34 times", squares + "equation 1: y1'' = 0\n", "18:14: " + too_long},
      {"a sum to the power 60", "equation 1: y1''+(y1+y1'+x+1+x^2+A)^60 = 0\n",
       "1:40: the expanded statement would have more than 100000 terms"},
      {"a sum over 10^9 values", "equation 1: y1'' = sum(i = 1..1000000000: i)\n",
       "1:24: " + repeats},
      {"nested sums of 10^6 values", "equation 1: y1'' = sum(i = 1..1000: sum(j = 1..1000: 0))\n",
       "1:41: " + repeats},
      {"a for over 10^9 values", "for i = 1..1000000000: for j = 1..0: equation 1: y1'' = 0\n",
       "1:5: " + repeats},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_qiro(with_problem_file(c.text));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.console_output, kStop);
    EXPECT_EQ(result.error_output, "QIRO-PROBLEM.DAT:" + c.message + "\r\n");
  }
}

// The sums of the language add their terms in time linear in their number: 80,000 terms that
// cancel leave the value 1 (the solution y1 = x).
TEST(Faults, ProblemFileWithLongSumsReads) {
  if (!fs::exists(build_path("qiro-expr"))) GTEST_SKIP() << "qiro-expr is not built";
  const RunResult result = run_qiro(with_problem_file(
      "equation 1: y1'' = 0\ncondition 1: y1(A) = 0\n"
      "condition 2: y1(B) = 1 + sum(j = 1..40000: sin(j*A)) - sum(j = 1..40000: sin(j*A))\n"));
  EXPECT_EQ(result.exit_code, 0) << result.error_output;
  EXPECT_EQ(result.error_output, "");
}

// A problem file that does not end, or is larger than any problem file, is a reading error
// of the problem file as the input file's are (F6500, exit code 1), not a read without end.
TEST(Faults, ProblemFileThatNeverEnds) {
  if (!fs::exists(build_path("qiro-expr"))) GTEST_SKIP() << "qiro-expr is not built";
  const std::function<void(const std::string&)> files[] = {
      [](const std::string& directory) {
        fs::create_symlink("/dev/zero", directory + "/QIRO-PROBLEM.DAT");
      },
      [](const std::string& directory) {
        std::ofstream(directory + "/QIRO-PROBLEM.DAT") << std::string(2 << 20, '#');
      },
  };
  for (const auto& file : files) {
    RunSetup setup = with_problem_file("");
    setup.prepare = file;
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.error_output,
              "\r\nrun-time error F6500: READ(QIRO-PROBLEM.DAT)\r\n- the problem file goes on "
              "past 1048576 bytes\r\n");
  }
}

TEST(Faults, InputThatReadsDespiteItsSize) {
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"a title of 10 MB", std::string(10 << 20, 't') + "\n2 4 2 2 10 0.0 1.0\no\n2 2\na\n0 0\n"},
      {"NUL bytes in the titles", "R\0T\n2 4 2 2 10 0.0 1.0\n\0\0\n2 2\n\0\n0 0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_qiro(with_input(c.input));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.console_output, kDone + kPrompt + "\r\n" + kStop + "\r\n");
    const std::string header = header_block(2, 4, 10, 2, 2);
    ASSERT_TRUE(result.report.has_value());
    EXPECT_EQ(result.report->substr(0, header.size()), header);
    EXPECT_EQ(records(*result.report).back(), "   ****** THE END OF SUBROUTINE TORVEX ******");
  }
}

TEST(Faults, PauseAnswersAtTheEdges) {
  const std::string over_long = "the answer is longer than 126 characters and is not run\r\n";
  const std::string holds_nul = "the answer holds a NUL byte and is not run\r\n";
  // What printf 'echo %0105d; echo victim-old-backup\n' 0 types: cut to 126 characters it
  // would be a command of its own, "echo 0...0; echo victim".
  const std::string cut_to_another_command =
      "echo " + std::string(105, '0') + "; echo victim-old-backup\n";
  struct Case {
    const char* name;
    std::string answer;
    std::string shown_by_command;
    std::string error_output;
    std::vector<std::string> prefix = {};
  };
  const Case cases[] = {
      {"10 MB without a line end", "echo " + std::string(10 << 20, 'a'), "", over_long},
      {"an endless console input", "", "", over_long, {"sh", "-c", "exec \"$0\" </dev/zero"}},
      {"blanks and tabs, then the end of the input", " \t\t  \t", "", ""},
      {"blanks up to the cut, then more text", "echo hi" + std::string(119, ' ') + "echo no\n",
       "", over_long},
      {"a longer answer whose first 126 characters are a command", cut_to_another_command, "",
       over_long},
      {"126 characters", "echo " + std::string(121, 'a') + "\n", std::string(121, 'a') + "\n",
       ""},
      {"126 characters, then blanks and tabs", "echo " + std::string(121, 'a') + " \t \n",
       std::string(121, 'a') + "\n", ""},
      {"127 characters", "echo " + std::string(122, 'a') + "\n", "", over_long},
      {"a NUL byte", "echo a\0b\n"s, "", holds_nul},
      {"a NUL byte among the trailing blanks", "echo hi \0 \n"s, "", holds_nul},
      {"a command, then the end of the input", "echo hi", "hi\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup = with_input(sample_input());
    setup.console_input = c.answer;
    setup.environment = {"COMSPEC=/nonexistent"};
    setup.prefix = c.prefix;
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.error_output, c.error_output);
    EXPECT_EQ(result.console_output,
              kDone + kPrompt + c.shown_by_command + "\r\n" + kStop + "\r\n");
  }
}

TEST(Faults, ClosedStandardStreams) {
  // The sample input, then titles up to byte 65,536 - the end of the reader's first block of
  // the file - and there a command: were the input file to become standard input, the pause
  // would read that command.
  std::string input = sample_input();
  input += std::string(65536 - input.size() - 1, 't') + "\necho injected\n";
  const RunResult undisturbed = run_qiro(with_input(input));
  ASSERT_EQ(undisturbed.exit_code, 0);
  const std::string rejected = input_with("2 4 2 3 10 0.0 1.0");
  struct Case {
    const char* name;
    std::vector<int> closed;
    std::string input;
    int exit_code;
    std::string console_output;
    std::string error_output;
    std::optional<std::string> report;
  };
  const Case cases[] = {
      {"standard input", {0}, input, 0, kDone + kPrompt + "\r\n" + kStop + "\r\n", "",
       undisturbed.report},
      {"standard output", {1}, input, 0, "", "", undisturbed.report},
      {"standard error", {2}, rejected, 2, kStop, "", "  mdl must be 1 or 2\r\n"},
      {"all three", {0, 1, 2}, input, 0, "", "", undisturbed.report},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup = with_input(c.input);
    setup.closed_descriptors = c.closed;
    setup.environment = {"COMSPEC=/nonexistent"};
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.console_output, c.console_output);
    EXPECT_EQ(result.error_output, c.error_output);
    EXPECT_EQ(result.report, c.report);
  }
}

const std::string kUsageOfQiro = usage_of("qiro");
const std::string kUsageOfQiroExpr = usage_of("qiro-expr");
const std::string kProblemFile = "QIRO-PROBLEM.DAT";
constexpr bool kExprBuilt = QIRO_EXPR_BUILT;

// The sample run with the command line ARGUMENTS.
RunSetup sample_with(std::vector<std::string> arguments) {
  RunSetup setup = with_input(sample_input());
  setup.arguments = std::move(arguments);
  return setup;
}

// What a solved sample run with --csv and --tables writes into those files, by option.
struct SampleOutputs {
  std::string report;
  std::string csv;
  std::string tables;
};

SampleOutputs sample_outputs() {
  const RunResult run = run_qiro(sample_with({"--csv", "s.csv", "--tables", "t.txt"}));
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  return {run.report.value_or(""), run.files.count("s.csv") ? run.files.at("s.csv") : "",
          run.files.count("t.txt") ? run.files.at("t.txt") : ""};
}

// Writes TEXT into the file NAME of DIRECTORY.
void put_file(const std::string& directory, const std::string& name, const std::string& text) {
  std::ofstream(directory + "/" + name, std::ios::binary) << text;
}

// A run, and everything it must leave: exit code, console, standard error, and every regular
// file of its directory (a link counted as the file it leads to).
struct OutputCase {
  const char* name;
  RunSetup setup;
  int exit_code;
  std::string console_output;
  std::string error_output;
  std::map<std::string, std::string> files;
};

void expect_output_case(const OutputCase& c) {
  SCOPED_TRACE(c.name);
  const RunResult result = run_qiro(c.setup);
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.console_output, c.console_output);
  EXPECT_EQ(result.error_output, c.error_output);
  EXPECT_EQ(result.files, c.files);
}

const std::string kSampleConsole = kDone + kPrompt + "\r\n" + kStop + "\r\n";
const std::string kOlderOutput = "an older output\n";
const std::string kRejectedInput = input_with("2 4 2 3 10 0.0 1.0");

TEST(Faults, ARunRefusedTheReportTouchesNoOutput) {
  const SampleOutputs outputs = sample_outputs();
  // At the pause of a run with --csv and --tables, a second run with the same outputs in the
  // same directory, refused the report file, its standard output and error shown on the
  // first run's console, then its exit code.
  RunSetup second = sample_with({"--csv", "s.csv", "--tables", "t.txt"});
  second.environment = {"COMSPEC=/nonexistent"};
  second.console_input = shell_quoted(build_path("qiro")) +
                         " --csv s.csv --tables t.txt </dev/null 2>&1; echo \"exit $?\"\n";
  expect_output_case({"a second run at the first one's pause", second, 0,
                      kDone + kPrompt +
                          "\r\nrun-time error F6414: OPEN(QIRO-OUTPUT.DAT)\r\n"
                          "- another run is using the report file\r\nexit 1\n\r\n" +
                          kStop + "\r\n",
                      "",
                      {{kInput, sample_input()},
                       {kReport, outputs.report},
                       {"s.csv", outputs.csv},
                       {"t.txt", outputs.tables}}});
}

TEST(Faults, AStreamIsWrittenAsItStandsAndNeverRemoved) {
  const SampleOutputs outputs = sample_outputs();
  // Standard error appended to a log that holds an older line.
  const auto appended_to_log = [](RunSetup setup) {
    setup.prepare = [](const std::string& directory) {
      put_file(directory, "err.log", "an older log\n");
    };
    setup.prefix = {"sh", "-c", "exec \"$0\" \"$@\" 2>>err.log"};
    return setup;
  };
  RunSetup rejected = sample_with({"--csv", "/dev/stderr"});
  rejected.input = kRejectedInput;
  // A named pipe whose reader opened it before the run, and copies it into got.csv.
  RunSetup pipe = sample_with({"--csv", "p.fifo"});
  pipe.prepare = [](const std::string& directory) {
    ::mkfifo((directory + "/p.fifo").c_str(), 0644);
  };
  pipe.prefix = {"sh", "-c",
                 "cat p.fifo >got.csv & exec 4>p.fifo; \"$0\" \"$@\"; s=$?; exec 4>&-; wait; "
                 "exit $s"};
  const OutputCase cases[] = {
      {"--csv /dev/stdout", sample_with({"--csv", "/dev/stdout"}), 0,
       outputs.csv + kSampleConsole, "", {{kInput, sample_input()}, {kReport, outputs.report}}},
      {"--csv /dev/fd/1", sample_with({"--csv", "/dev/fd/1"}), 0,
       outputs.csv + kSampleConsole, "", {{kInput, sample_input()}, {kReport, outputs.report}}},
      {"--csv /dev/stderr, standard error appended to a log",
       appended_to_log(sample_with({"--csv", "/dev/stderr"})), 0, kSampleConsole, "",
       {{kInput, sample_input()},
        {kReport, outputs.report},
        {"err.log", "an older log\n" + outputs.csv}}},
      {"--csv /dev/stderr of a stopped run, standard error appended to a log",
       appended_to_log(rejected), 2, kStop, "",
       {{kInput, kRejectedInput},
        {kReport, "  mdl must be 1 or 2\r\n"},
        {"err.log", "an older log\nmdl must be 1 or 2\r\n"}}},
      {"a named pipe with a reader", pipe, 0, kSampleConsole, "",
       {{kInput, sample_input()}, {kReport, outputs.report}, {"got.csv", outputs.csv}}},
  };
  for (const OutputCase& c : cases) expect_output_case(c);
}

TEST(Faults, NoOutputAndNoReportIsAFileTheRunReads) {
  // The sample problem in the problem-file language; these runs end before it is read.
  const std::string problem =
      "equation 1: -2*y1'' + x*y2' + y2'' = 20 - 18*x\n"
      "equation 2: y1'' - y2 = 0\n"
      "condition 1: y1(A) = 0\ncondition 2: y1'(A) = 4\n"
      "condition 3: y2(B) = 32\ncondition 4: y2'(B) = 42\n";
  const auto linked = [](const std::string& target, const std::string& link, RunSetup setup) {
    setup.prepare = [target, link](const std::string& directory) {
      fs::create_symlink(target, directory + "/" + link);
    };
    return setup;
  };
  const auto hard_linked = [](const std::string& target, const std::string& link,
                              RunSetup setup) {
    setup.prepare = [target, link](const std::string& directory) {
      fs::create_hard_link(directory + "/" + target, directory + "/" + link);
    };
    return setup;
  };
  const auto expr = [&problem](std::vector<std::string> arguments) {
    RunSetup setup = sample_with(std::move(arguments));
    setup.program = "qiro-expr";
    setup.prepare = [&problem](const std::string& directory) {
      put_file(directory, "QIRO-PROBLEM.DAT", problem);
    };
    return setup;
  };
  const auto then = [](RunSetup setup, const std::function<void(const std::string&)>& more) {
    const auto first = setup.prepare;
    setup.prepare = [first, more](const std::string& directory) {
      if (first) first(directory);
      more(directory);
    };
    return setup;
  };
  const std::string report_is_input =
      "\r\nrun-time error F6414: OPEN(QIRO-OUTPUT.DAT)\r\n"
      "- the report file is the same file as the input file QIRO-INPUT.DAT\r\n";
  std::vector<OutputCase> cases = {
      {"the report a link to the input", linked(kInput, kReport, sample_with({})), 1, "",
       report_is_input, {{kInput, sample_input()}, {kReport, sample_input()}}},
      {"the report another name of the input", hard_linked(kInput, kReport, sample_with({})), 1,
       "", report_is_input, {{kInput, sample_input()}, {kReport, sample_input()}}},
      {"--csv another name of the input",
       hard_linked(kInput, "s.csv", sample_with({"--csv", "s.csv"})),
       2, "", "qiro: --csv s.csv names the input file QIRO-INPUT.DAT\r\n" + kUsageOfQiro,
       {{kInput, sample_input()}, {"s.csv", sample_input()}}},
  };
  if (kExprBuilt) {
    const std::map<std::string, std::string> untouched = {{kInput, sample_input()},
                                                          {kProblemFile, problem}};
    const std::string names_problem = " names the problem file QIRO-PROBLEM.DAT\r\n";
    std::map<std::string, std::string> with_link = untouched;
    with_link["p.txt"] = problem;
    std::map<std::string, std::string> report_linked = untouched;
    report_linked[kReport] = problem;
    cases.push_back({"qiro-expr --csv QIRO-PROBLEM.DAT", expr({"--csv", kProblemFile}), 2, "",
                     "qiro-expr: --csv QIRO-PROBLEM.DAT" + names_problem + kUsageOfQiroExpr,
                     untouched});
    cases.push_back({"qiro-expr --tables, a link to QIRO-PROBLEM.DAT",
                     then(expr({"--tables", "p.txt"}),
                          [](const std::string& directory) {
                            fs::create_symlink(kProblemFile, directory + "/p.txt");
                          }),
                     2, "", "qiro-expr: --tables p.txt" + names_problem + kUsageOfQiroExpr,
                     with_link});
    cases.push_back({"qiro-expr, the report a link to QIRO-PROBLEM.DAT",
                     then(expr({}),
                          [](const std::string& directory) {
                            fs::create_symlink(kProblemFile, directory + "/" + kReport);
                          }),
                     1, "",
                     "\r\nrun-time error F6414: OPEN(QIRO-OUTPUT.DAT)\r\n"
                     "- the report file is the same file as the problem file QIRO-PROBLEM.DAT\r\n",
                     report_linked});
  }
  for (const OutputCase& c : cases) expect_output_case(c);
}


TEST(Faults, AnOutputThatCannotBeOpenedStopsTheRunBeforeTheSolve) {
  // Each stops the run before the input is read: the report is created, and stays empty.
  RunSetup closed_directory = sample_with({"--estimate", "closed/e.csv"});
  closed_directory.prepare = [](const std::string& directory) {
    fs::create_directory(directory + "/closed");
    ::chmod((directory + "/closed").c_str(), 0555);
  };
  unprivileged(closed_directory);
  RunSetup no_reader = sample_with({"--csv", "p.fifo"});
  no_reader.prepare = [](const std::string& directory) {
    ::mkfifo((directory + "/p.fifo").c_str(), 0644);
  };
  // Without its opening before the solve, the run would wait for a reader for ever, holding
  // the report: the guard ends such a run.
  no_reader.prefix = {"timeout", "-s", "KILL", "120"};
  RunSetup older = sample_with({"--csv", "s.csv", "--tables", "missing/t.txt"});
  older.prepare = [](const std::string& directory) { put_file(directory, "s.csv", kOlderOutput); };
  std::vector<OutputCase> cases = {
      {"no such directory", sample_with({"--tables", "missing/t.txt"}), 1, "",
       "\r\nrun-time error F6414: OPEN(missing/t.txt)\r\n"
       "- cannot create a file beside it: No such file or directory\r\n",
       {{kInput, sample_input()}, {kReport, ""}}},
      {"a named pipe without a reader", no_reader, 1, "",
       "\r\nrun-time error F6414: OPEN(p.fifo)\r\n- the named pipe has no reader\r\n",
       {{kInput, sample_input()}, {kReport, ""}}},
      {"no such directory for the second output: the first's older file goes", older, 1, "",
       "\r\nrun-time error F6414: OPEN(missing/t.txt)\r\n"
       "- cannot create a file beside it: No such file or directory\r\n",
       {{kInput, sample_input()}, {kReport, ""}}},
  };
  if (::geteuid() != 0 || can_become_user(kNobody)) {
    cases.push_back({"a directory that may not be written", closed_directory, 1, "",
                     "\r\nrun-time error F6414: OPEN(closed/e.csv)\r\n"
                     "- cannot create a file beside it: Permission denied\r\n",
                     {{kInput, sample_input()}, {kReport, ""}}});
  }
  for (const OutputCase& c : cases) expect_output_case(c);
}

TEST(Faults, OutputNamesAtTheEdges) {
  const SampleOutputs outputs = sample_outputs();
  // s.csv a link to a file outside the run's directory that does not exist yet: the link
  // stays, and the file it leads to is written.
  std::string outside = (fs::temp_directory_path() / "qiro-outside-XXXXXX").string();
  ASSERT_NE(::mkdtemp(outside.data()), nullptr);
  const std::string target = outside + "/solution.csv";
  RunSetup dangling = sample_with({"--csv", "s.csv"});
  dangling.prepare = [&target](const std::string& directory) {
    fs::create_symlink(target, directory + "/s.csv");
  };
  // A name of 250 characters, as long as a name may be less a few.
  const std::string long_name = std::string(246, 'n') + ".csv";
  const OutputCase cases[] = {
      {"a link that leads to no file yet", dangling, 0, kSampleConsole, "",
       {{kInput, sample_input()}, {kReport, outputs.report}, {"s.csv", outputs.csv}}},
      {"a name of 250 characters", sample_with({"--csv", long_name}), 0, kSampleConsole, "",
       {{kInput, sample_input()}, {kReport, outputs.report}, {long_name, outputs.csv}}},
  };
  for (const OutputCase& c : cases) expect_output_case(c);
  std::ifstream written(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), outputs.csv);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(outside)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"solution.csv"});  // no temporary file left
  fs::remove_all(outside);
}

// The files that a run of qiro-test-ends_the_process with --csv s.csv and --tables t.txt
// leaves, beside older files of those names, when its problem definition (inside the solve,
// while both outputs are open and incomplete) raises the signal that VARIANT names.
RunResult ended_in_the_solve(int variant) {
  RunSetup setup;
  setup.program = "qiro-test-ends_the_process";
  setup.input = input_with("1 2 2 2 10 0 1", "2", std::to_string(variant));
  setup.arguments = {"--csv", "s.csv", "--tables", "t.txt"};
  setup.prepare = [](const std::string& directory) {
    put_file(directory, "s.csv", kOlderOutput);
    put_file(directory, "t.txt", kOlderOutput);
  };
  return run_qiro(setup);
}

TEST(Faults, ATerminationSignalTakesTheIncompleteOutputsAlong) {
  const std::string header = joined(header_records(1, 2, 2, 10, 2, 2));
  const std::string input = input_with("1 2 2 2 10 0 1", "2", "1");
  struct Case {
    int variant;
    int signal;
  };
  for (const Case c : {Case{1, SIGTERM}, Case{2, SIGHUP}, Case{3, SIGINT}}) {
    SCOPED_TRACE(c.signal);
    const RunResult result = ended_in_the_solve(c.variant);
    EXPECT_EQ(result.exit_code, 128 + c.signal);
    EXPECT_EQ(result.console_output, "");
    const std::map<std::string, std::string> left = {
        {kInput, input_with("1 2 2 2 10 0 1", "2", std::to_string(c.variant))}, {kReport, header}};
    EXPECT_EQ(result.files, left);
  }
  // SIGKILL cannot be caught: the older files stay, and so does a temporary file of each
  // output beside them.
  const RunResult killed = ended_in_the_solve(4);
  EXPECT_EQ(killed.exit_code, 128 + SIGKILL);
  EXPECT_EQ(killed.files.at("s.csv"), kOlderOutput);
  EXPECT_EQ(killed.files.at("t.txt"), kOlderOutput);
  int temporary = 0;
  for (const auto& [name, text] : killed.files) {
    if (name.starts_with("s.csv.tmp") || name.starts_with("t.txt.tmp")) {
      ++temporary;
      EXPECT_EQ(text, "") << name;
    }
  }
  EXPECT_EQ(temporary, 2);

  // At the pause every output is complete: a signal there leaves them.
  const SampleOutputs outputs = sample_outputs();
  RunSetup at_the_pause = sample_with({"--csv", "s.csv", "--tables", "t.txt"});
  at_the_pause.environment = {"COMSPEC=/nonexistent"};
  at_the_pause.console_input = "kill -TERM $PPID\n";
  expect_output_case({"SIGTERM at the pause", at_the_pause, 128 + SIGTERM, kDone + kPrompt, "",
                      {{kInput, sample_input()},
                       {kReport, outputs.report},
                       {"s.csv", outputs.csv},
                       {"t.txt", outputs.tables}}});
}

TEST(Faults, TheCommandInterpreterIsNeverTakenFromTheWorkingDirectory) {
  // A cmd.exe in the run's directory and in its folder bin; the answer is run by /bin/sh
  // unless a cmd.exe is found in an absolute directory of the search path.
  const auto with_interpreters = [](const std::string& path) {
    RunSetup setup = sample_with({});
    setup.console_input = "echo hi\n";
    setup.prepare = [](const std::string& directory) {
      fs::create_directory(directory + "/bin");
      for (const char* name : {"/cmd.exe", "/bin/cmd.exe"}) {
        put_file(directory, name, "#!/bin/sh\necho taken from the working directory\n");
        ::chmod((directory + name).c_str(), 0755);
      }
    };
    setup.prefix = {"sh", "-c", "unset COMSPEC; PATH=" + path + " exec \"$0\""};
    return setup;
  };
  const std::string by_shell = kDone + kPrompt + "hi\n\r\n" + kStop + "\r\n";
  const std::map<std::string, std::string> files = {
      {kInput, sample_input()},
      {kReport, run_qiro(sample_with({})).report.value_or("")},
      {"cmd.exe", "#!/bin/sh\necho taken from the working directory\n"}};
  const OutputCase cases[] = {
      {"an empty entry first", with_interpreters(":/usr/bin:/bin"), 0, by_shell, "", files},
      {"an empty entry between", with_interpreters("/usr/bin::/bin"), 0, by_shell, "", files},
      {"an empty entry last", with_interpreters("/usr/bin:/bin:"), 0, by_shell, "", files},
      {"the entry .", with_interpreters(".:/usr/bin:/bin"), 0, by_shell, "", files},
      {"a relative entry", with_interpreters("bin:/usr/bin:/bin"), 0, by_shell, "", files},
      {"an absolute entry", with_interpreters("\"$PWD/bin\":/usr/bin:/bin"), 0,
       kDone + kPrompt + "taken from the working directory\n\r\n" + kStop + "\r\n", "", files},
  };
  for (const OutputCase& c : cases) expect_output_case(c);
}

}  // namespace
}  // namespace qiro::testing
