/*
 * Repeats the system write on the unsent rest of the view until nothing is left or an error other
 * than an interruption stops it.
 */
#include "driver/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace qiro {

int write_all(int fd, std::string_view bytes, std::size_t* written) {
  const std::size_t size = bytes.size();
  int error_number = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error_number = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // What remains in the view was not sent: 4 left of 10 means 6 written.
  if (written != nullptr) *written = size - bytes.size();
  return error_number;
}

}  // namespace qiro
