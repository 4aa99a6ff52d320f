// Writing a whole block of bytes to a file descriptor, as the files of a run need it.
#pragma once

#include <cstddef>
#include <string_view>

namespace qiro {

// Writes every byte of BYTES to the file descriptor FD, again after an interruption and after
// a partial write. Returns 0, or the error number of the write that failed; WRITTEN, when
// given, receives the count of the bytes that reached the file.
int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace qiro
