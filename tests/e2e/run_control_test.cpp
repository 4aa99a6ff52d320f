// The run as a user sees it: console transcript, standard error, report file and exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/run_qiro.hpp"
#include "support/run_texts.hpp"

namespace qiro::testing {
namespace {

// Runs the program and compares its exit code, console output, standard error and report with
// exact expected texts. Each test fills a RunSetup, passes it to run_qiro and reads the RunResult;
// the tests of the pause share this helper, which supplies the sample input and the typed answer.
// Its default COMSPEC names a path that does not exist, so commands are run by /bin/sh. A normal
// run, even one whose answer is refused, is expected to end with 0, rejected values with 2, and a
// failed open or read with 1.
RunResult run_with_answer(const std::string& answer,
                          std::vector<std::string> environment = {"COMSPEC=/nonexistent"}) {
  RunSetup setup;
  setup.input = sample_input();
  setup.console_input = answer;
  setup.environment = std::move(environment);
  return run_qiro(setup);
}

TEST(Console, NormalRunTranscripts) {
  struct Case {
    const char* answer;
    std::string shown_by_command;
  };
  const Case cases[] = {
      {"\n", ""},            // a blank line
      {"", ""},              // the end of the input
      {" \t \t\n", ""},      // only blanks and tabs
      {"x\n", ""},           // one character continues
      {"echo hi\n", "hi\n"}, // a command runs, then the run continues
      {"echo hi  \t\r\n", "hi\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const RunResult result = run_with_answer(c.answer);
    EXPECT_EQ(result.exit_code, 0);
    // For "echo hi" the prompt is followed by "hi\n" with the shell's bare LF, then the program's
    // own CR LF and the stop text; for an answer that runs nothing the middle part is empty.
    EXPECT_EQ(result.console_output, kDone + kPrompt + c.shown_by_command + "\r\n" + kStop + "\r\n");
    EXPECT_EQ(result.error_output, "");
  }
}

TEST(Console, CommandInterpreterNamedByComspec) {
  // /bin/echo prints its arguments, so the transcript itself shows the call: "/c" and then the
  // answer as typed.
  const RunResult result = run_with_answer("dir /w\n", {"COMSPEC=/bin/echo"});
  EXPECT_EQ(result.console_output, kDone + kPrompt + "/c dir /w\n\r\n" + kStop + "\r\n");
}

TEST(Console, AnswerOfMoreThan126CharactersIsNotRun) {
  // With "echo " in front, the answer has 205 characters. Had it been run, the word would stand
  // between the prompt and the stop text.
  const std::string word(200, 'a');
  const RunResult result = run_with_answer("echo " + word + "\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.console_output, kDone + kPrompt + "\r\n" + kStop + "\r\n");
  EXPECT_EQ(result.error_output, "the answer is longer than 126 characters and is not run\r\n");
}

struct Rejection {
  std::string input;
  std::string text;
  std::string detail = "";  // after the text on standard error only
};

TEST(Rejections, StopWithTheirRecordAndExitCode2) {
  // The first string holds R T MPT MDL N A B. Some cases break two rules and so fix the order of
  // the checks: with R = 101 the orders sum to 101 against T = 4, yet the range of R is reported;
  // likewise T = 101 and the negative order are reported before the sum.
  const Rejection cases[] = {
      {input_with("2 4 2 3 10 0.0 1.0"), "mdl must be 1 or 2"},
      {input_with("2 4 2 0 10 0.0 1.0"), "mdl must be 1 or 2"},
      {input_with("2 4 2 -1 10 0.0 1.0"), "mdl must be 1 or 2"},
      {input_with("2 4 2 1 0 0.0 1.0"), "n must be at least 1"},
      {input_with("0 0 2 1 10 0.0 1.0", "", ""), "r must be from 1 to 100"},
      {input_with("101 4 2 1 10 0.0 1.0", "101*1", "101*0"), "r must be from 1 to 100"},
      {input_with("2 4 2 1 10 0.0 1.0", "2 -1"), "mord(2) must not be negative"},
      {input_with("2 101 2 1 10 0.0 1.0"), "t must be at most 100"},
      {input_with("2 3 2 1 10 0.0 1.0"), "t must equal the sum of the orders mord",
       ": T = 3, the orders sum to 4"},
      {input_with("1 3 2 1 10 0.0 1.0", "2", "0"), "t must equal the sum of the orders mord",
       ": T = 3, the orders sum to 2"},
      {input_with("2 4 2 2 2 0.0 1.0"), "mdl 2 needs n of at least 3"},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.text);
    RunSetup setup;
    setup.input = c.input;
    const RunResult result = run_qiro(setup);
    EXPECT_EQ(result.exit_code, 2);
    // The record is the whole report: no header block comes before it.
    EXPECT_EQ(result.report, "  " + c.text + "\r\n");
    EXPECT_EQ(result.console_output, kStop);
    EXPECT_EQ(result.error_output, c.text + c.detail + "\r\n");
  }
}

TEST(Rejections, MdlIsCheckedAfterTheWholeInputIsRead) {
  RunSetup setup;
  // MDL = 3 alone would give exit code 2; the "x" in the last values fails the read first, hence
  // 1.
  setup.input = input_with("2 4 2 3 10 0.0 1.0", "2 2", "0 x");
  const RunResult result = run_qiro(setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.error_output.find("run-time error F6101: READ(QIRO-INPUT.DAT)\r\n"),
            std::string::npos);
}

TEST(RunTimeErrors, MissingInputFile) {
  const RunResult result = run_qiro(RunSetup{});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.console_output, "");
  EXPECT_EQ(result.error_output,
            "\r\nrun-time error F6416: OPEN(QIRO-INPUT.DAT)\r\n- the input file does not exist\r\n");
  // An absent report, unlike the empty one that a reading error leaves.
  EXPECT_FALSE(result.report.has_value());
}

TEST(RunTimeErrors, ReadingErrorsLeaveTheReportAsItWas) {
  struct Case {
    std::string input;
    std::string error_output;
  };
  // '1E1' stands in the field of N and is refused although its value would be a whole number; the
  // second input ends after the orders.
  const Case cases[] = {
      {input_with("2 4 2 2 1E1 0.0 1.0"),
       "\r\nrun-time error F6101: READ(QIRO-INPUT.DAT)\r\n"
       "- integer field '1E1' is not an integer\r\n"},
      {"R T MPT MDL N A B\n2 4 2 2 10 0.0 1.0\norders\n2 2\n",
       "\r\nrun-time error F6501: READ(QIRO-INPUT.DAT)\r\n"
       "- end of file: a record is needed but none is left\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_output);
    RunSetup setup;
    setup.input = c.input;
    RunResult fresh = run_qiro(setup);
    EXPECT_EQ(fresh.exit_code, 1);
    EXPECT_EQ(fresh.console_output, "");
    EXPECT_EQ(fresh.error_output, c.error_output);
    EXPECT_EQ(fresh.report, "");
    // The same failing input over an existing report: the old text must survive, so the file may
    // not be emptied before the input has been read.
    setup.old_report = "an older report\r\n";
    EXPECT_EQ(run_qiro(setup).report, "an older report\r\n");
  }
}

TEST(ReportFile, AnOlderLongerReportIsCut) {
  RunSetup setup;
  setup.input = sample_input();
  const RunResult fresh = run_qiro(setup);
  // Any old text left beyond the end of the new report would show up as trailing z's in the
  // comparison.
  setup.old_report = std::string(100000, 'z');
  const RunResult over_old = run_qiro(setup);
  EXPECT_EQ(over_old.report, fresh.report);
}

}  // namespace
}  // namespace qiro::testing
