// The ways a run can end before its normal end. Each travels as an exception to the main
// program, which writes what is left to write and sets the exit code; no routine below it
// ends the process.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace qiro {

// The operation that failed, as the run-time error report names it.
enum class Operation { Open, Read, Write, Allocate };

// A failure of input or environment: the run-time error report on standard error, exit code 1.
// The report reads "run-time error F<number>: <OP>(<channel>)" and "- <message>"; for
// Operation::Allocate the operation part and the channel are left out.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int number, Operation operation, std::string channel, const std::string& message)
      : std::runtime_error(message), number_(number), operation_(operation),
        channel_(std::move(channel)) {}
  int number() const { return number_; }
  Operation operation() const { return operation_; }
  const std::string& channel() const { return channel_; }

 private:
  int number_;
  Operation operation_;
  std::string channel_;
};

// Input or a problem definition that the program refuses. The main program writes the text as
// one list-directed record to the report and, followed by a line end, to standard error, then
// stops with exit code 2.
class RunRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stop after everything the run had to say is written (the singular system): the main
// program writes the stop message and ends with the given exit code.
struct RunStopped {
  int exit_code;
};

}  // namespace qiro
