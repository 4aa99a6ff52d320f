// Where the name of an output leads. The name's chain of links is followed one link at a time
// to its end, where a file (or none yet) is the file that a complete output replaces: the links
// stay and lead to the new file, a link that leads to no file yet included. The chain ends
// early at a link of the process file system to an open descriptor (/dev/stdout, /dev/stderr
// and /dev/fd/N lead to /proc/self/fd/N): such a name stands for the stream as it stands,
// whatever lies behind it, and so does a name that ends at a terminal, a pipe, a socket or
// another device.
#pragma once

#include <string>

namespace qiro {

struct OutputTarget {
  enum class Kind {
    kFile,        // a regular file, a directory or nothing yet at path
    kStream,      // a device, a pipe or a socket at path, or a descriptor of another process
    kDescriptor,  // a descriptor of this process
  };
  Kind kind = Kind::kFile;
  // kFile: the end of the chain of links, relative where the name and the links are; kStream:
  // the name to open.
  std::string path;
  int descriptor = -1;  // kDescriptor: its number
};

// Where NAME leads now. A chain of more links than the system follows ends at its last link
// reached, which is then still a link (path names a link).
OutputTarget output_target(const std::string& name);

}  // namespace qiro
