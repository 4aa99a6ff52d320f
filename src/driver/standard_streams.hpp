// The standard descriptors at the start of the program.
#pragma once

namespace qiro {

// Opens /dev/null on each of the descriptors 0, 1 and 2 (standard input, output and error)
// that is closed, so that no file the run connects later takes the place of a console stream:
// the input file read as console input, the report receiving the console's or the error
// report's lines. A descriptor that cannot be opened that way stays closed.
void open_closed_standard_streams();

}  // namespace qiro
