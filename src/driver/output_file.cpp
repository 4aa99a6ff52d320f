#include "driver/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/run_end.hpp"
#include "driver/write_all.hpp"

namespace qiro {

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {}

OutputFile::~OutputFile() { remove_temporary(); }

void OutputFile::write_record(std::string_view record) {
  if (fd_ < 0) create_temporary();
  buffer_.append(record);
  buffer_.push_back('\n');
  if (buffer_.size() >= kBufferSize) {
    write_out(buffer_);
    buffer_.clear();
  }
}

void OutputFile::complete() {
  if (fd_ < 0) create_temporary();
  write_out(buffer_);
  buffer_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  if (std::rename(temporary_.c_str(), name_.c_str()) != 0) fail(errno);
  temporary_.clear();
  completed_ = true;
}

void OutputFile::discard() {
  if (completed_) return;
  remove_temporary();
  ::unlink(name_.c_str());
}

// The temporary file: the file's name with ".tmp", the process number and a counter, created
// anew (never an existing file) with the permissions a new file of the directory gets.
void OutputFile::create_temporary() {
  const std::string stem = name_ + ".tmp" + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    temporary_ = stem + std::to_string(attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST || attempt == 99) break;
  }
  const int error_number = errno;
  temporary_.clear();
  throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, name_,
                     std::string("cannot create a file beside it: ") + std::strerror(error_number));
}

void OutputFile::write_out(std::string_view bytes) {
  if (const int error_number = write_all(fd_, bytes)) fail(error_number);
}

void OutputFile::fail(int error_number) {
  buffer_.clear();
  remove_temporary();
  throw RunTimeError(ErrorNumber::kWriteFailed, Operation::Write, name_,
                     std::string("cannot write the file: ") + std::strerror(error_number));
}

void OutputFile::remove_temporary() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace qiro
