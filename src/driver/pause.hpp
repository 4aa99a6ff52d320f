// The pause at the end of a run: the prompt, one line of console input, and a line that is
// neither blank nor a single character run as a command of the command interpreter.
#pragma once

#include <string>

#include "driver/console.hpp"

namespace qiro {

void pause(Console& console);

// Runs the command line and waits for it: the program named by COMSPEC with "/c" and the line;
// otherwise cmd.exe found through the search path; otherwise /bin/sh with "-c" and the line.
// The command's exit status is ignored.
void run_command(const std::string& line);

}  // namespace qiro
