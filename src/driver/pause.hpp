// The pause at the end of a run: the prompt, one line of console input, and a line that is
// neither blank nor a single character run as a command of the command interpreter. An answer
// longer than 126 characters (after its trailing blanks and tabs are removed), one that does
// not end within 65536 characters, and one that holds a NUL byte are not run: a line on
// ERROR_OUT says so, and the run continues as after a blank line.
#pragma once

#include <cstdio>
#include <string>

#include "driver/console.hpp"

namespace qiro {

void pause(Console& console, std::FILE* error_out);

// Runs the command line and waits for it: the program named by COMSPEC with "/c" and the line;
// otherwise cmd.exe found in the absolute directories of the search path (never the working
// directory); otherwise /bin/sh with "-c" and the line.
// The command's exit status is ignored.
void run_command(const std::string& line);

}  // namespace qiro
