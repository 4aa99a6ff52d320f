/*
 * Serves a file byte by byte from a block buffer over a POSIX descriptor, which is opened on
 * construction and closed on destruction; a new block is read only once the last is used up.
 */
#include "driver/input_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/run_end.hpp"

namespace qiro {

InputFile::InputFile(std::string name) : name_(std::move(name)) {
  fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0) return;
  if (errno == ENOENT) {
    throw RunTimeError(ErrorNumber::kInputMissing, Operation::Open, name_, "the input file does not exist");
  }
  throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, name_,
                     std::string("cannot open the input file: ") + std::strerror(errno));
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int InputFile::get() {
  while (next_ == end_) {
    if (at_end_) return -1;
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw RunTimeError(ErrorNumber::kReadFailed, Operation::Read, name_,
                         std::string("cannot read the input file: ") + std::strerror(errno));
    }
    next_ = 0;
    end_ = static_cast<std::size_t>(n);
    // A read of 0 bytes leaves the buffer empty, so the loop turns once more and returns -1, as do
    // later calls.
    at_end_ = n == 0;
  }
  // The elements are unsigned, so byte 0xFF comes back as 255, distinct from -1.
  return buffer_[next_++];
}

}  // namespace qiro
