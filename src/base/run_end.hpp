// The ways a run can end before its normal end. Each travels as an exception to the main
// program, which writes what is left to write and sets the exit code; no routine below it
// ends the process.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace qiro {

// The numbers of the run-time error report, F<number>.
enum class ErrorNumber : int {
  kIntegerRange = 6100,        // integer value outside -2147483648..2147483647
  kBadInteger = 6101,          // a character not allowed in an integer field
  kRealRange = 6102,           // real value too large for a double
  kBadReal = 6103,             // real field not wholly used up by the real syntax
  kSecondHash = 6302,          // based integer with a second "#"
  kBadRadix = 6303,            // based integer with a radix outside 2..36
  kOpenDenied = 6414,          // a file that may not be opened or created
  kInputMissing = 6416,        // the input file does not exist
  kReportReadOnly = 6421,      // the report file may only be read
  kWriteFailed = 6422,         // a write that the file system refuses (a full disk)
  kReadFailed = 6500,          // a read error reported by the file system
  kEndOfFile = 6501,           // no record is left when a read needs one
  kZeroRepeat = 6502,          // repeat count 0
  kSecondAsterisk = 6503,      // a second asterisk in one field
  kConstantNotAllowed = 6504,  // a character or complex constant
  kNoArrayStorage = 6772,      // no storage for the per-equation arrays
  kNoTableStorage = 6773,      // no storage for the tables of the solve
};

// The operation that failed, as the run-time error report names it.
enum class Operation { Open, Read, Write, Allocate };

// A failure of input or environment: the run-time error report on standard error, exit code 1.
// The report reads "run-time error F<number>: <OP>(<channel>)" and "- <message>"; for
// Operation::Allocate the operation part and the channel are left out.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(ErrorNumber number, Operation operation, std::string channel,
               const std::string& message)
      : std::runtime_error(message), number_(number), operation_(operation),
        channel_(std::move(channel)) {}
  int number() const { return static_cast<int>(number_); }
  Operation operation() const { return operation_; }
  const std::string& channel() const { return channel_; }

 private:
  ErrorNumber number_;
  Operation operation_;
  std::string channel_;
};

// Input or a problem definition that the program refuses. The main program writes the text as
// one list-directed record to the report and, followed by a line end, to standard error, then
// stops with exit code 2. A detail (the numbers behind a record of fixed text) follows the text
// on standard error only, after ": ".
class RunRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  RunRejected(const std::string& text, std::string detail)
      : std::runtime_error(text), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// A stop after everything the run had to say is written (the singular system): the main
// program writes the stop message and ends with the given exit code.
struct RunStopped {
  int exit_code;
};

}  // namespace qiro
