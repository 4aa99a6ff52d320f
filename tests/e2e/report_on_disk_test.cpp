// The report on disk while the run goes on: every record reaches the file when it is written,
// so a run that ends at any moment leaves exactly the records written so far; and a second run
// in the same directory cannot mix its records into the report of a run that has it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

// The sample run, with ANSWER typed at the pause and run by /bin/sh.
RunResult run_sample_answering(const std::string& answer) {
  RunSetup setup;
  setup.input = sample_input();
  setup.console_input = answer;
  setup.environment = {"COMSPEC=/nonexistent"};
  return run_qiro(setup);
}

TEST(ReportOnDisk, IsCompleteAtThePause) {
  const RunResult undisturbed = run_sample_answering("");
  ASSERT_EQ(undisturbed.exit_code, 0);
  ASSERT_TRUE(undisturbed.report.has_value());
  const std::string& report = *undisturbed.report;

  // A command run at the pause sees the whole report; so does a signal that ends the run
  // there: the shell's parent is the run itself.
  struct Case {
    const char* answer;
    int exit_code;
    std::string console_output;
  };
  const Case cases[] = {
      {"cat QIRO-OUTPUT.DAT\n", 0, kDone + kPrompt + report + "\r\n" + kStop + "\r\n"},
      {"kill -TERM $PPID\n", 128 + SIGTERM, kDone + kPrompt},
      {"kill -HUP $PPID\n", 128 + SIGHUP, kDone + kPrompt},
      {"kill -INT $PPID\n", 128 + SIGINT, kDone + kPrompt},
      {"kill -KILL $PPID\n", 128 + SIGKILL, kDone + kPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const RunResult result = run_sample_answering(c.answer);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.console_output, c.console_output);
    EXPECT_EQ(result.report, report);
  }
}

TEST(ReportOnDisk, HoldsTheHeaderBlockWhenTheRunEndsInTheSolve) {
  // The problem definition ends the process with the signal MAUX(1) names.
  struct Case {
    int variant;
    int signal;
  };
  const Case cases[] = {{1, SIGTERM}, {2, SIGHUP}, {3, SIGINT}, {4, SIGKILL}, {5, SIGABRT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    RunSetup setup;
    setup.program = "qiro-test-ends_the_process";
    setup.input = input_with("1 2 2 2 10 0 1", "2", std::to_string(c.variant));
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 128 + c.signal);
    EXPECT_EQ(result.console_output, "");
    EXPECT_EQ(result.report, joined(header_records(1, 2, 2, 10, 2, 2)));
  }
}

TEST(ReportOnDisk, ASecondRunInTheSameDirectoryIsRefusedAtOnce) {
  const RunResult undisturbed = run_sample_answering("");
  ASSERT_EQ(undisturbed.exit_code, 0);

  // At the pause of the first run, a second run of the program in the same directory, its
  // standard output and error shown on the first run's console, then its exit code.
  const RunResult result =
      run_sample_answering(shell_quoted(build_path("qiro")) + " </dev/null 2>&1; echo \"exit $?\"\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.console_output,
            kDone + kPrompt +
                "\r\nrun-time error F6414: OPEN(QIRO-OUTPUT.DAT)\r\n"
                "- another run is using the report file\r\n"
                "exit 1\n\r\n" +
                kStop + "\r\n");
  EXPECT_EQ(result.report, undisturbed.report);
}

}  // namespace
}  // namespace qiro::testing
