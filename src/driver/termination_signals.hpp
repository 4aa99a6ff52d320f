// The files that a run ended by SIGTERM, SIGINT or SIGHUP must not leave behind: the temporary
// file of an output that is being written, and an older file under the output's name, which
// would otherwise stand beside the report of the new run. SIGKILL cannot be caught: it leaves
// both.
#pragma once

#include <string>

namespace qiro {

// Sets, for each of SIGTERM, SIGINT and SIGHUP that the process does not ignore, a handler that
// removes every listed file that is a regular file, then ends the process by the same signal in
// its default action, so that the exit status is the signal's.
void remove_listed_files_on_termination();

// A place on the list of files to remove: empty, or one path.
class RemovalOnTermination {
 public:
  RemovalOnTermination();
  ~RemovalOnTermination();
  RemovalOnTermination(const RemovalOnTermination&) = delete;
  RemovalOnTermination& operator=(const RemovalOnTermination&) = delete;

  // Lists PATH (relative to the working directory, or absolute) in this place. A path longer
  // than the system takes is not listed.
  void set(const std::string& path);
  // Takes the path off the list.
  void clear();

 private:
  int place_ = -1;  // -1 when every place is taken
};

}  // namespace qiro
