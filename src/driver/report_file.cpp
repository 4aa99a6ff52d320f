#include "driver/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/run_end.hpp"

namespace qiro {

ReportFile::ReportFile(std::string name) : name_(std::move(name)) {
  fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    read_only_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, name_,
                       std::string("cannot open or create the report file: ") +
                           std::strerror(errno));
  }
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ReportFile::write_record(std::string_view record) {
  if (read_only_) fail_write(EBADF);
  if (!written_) {
    written_ = true;
    // Only a regular file can be cut; a device such as a terminal is written as it is.
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0) {
      fail_write(errno);
    }
  }
  buffer_.append(record);
  buffer_.append("\r\n");
  while (buffer_.size() >= kBufferSize) {
    write_out(std::string_view(buffer_).substr(0, kBufferSize));
    buffer_.erase(0, kBufferSize);
  }
}

void ReportFile::close() {
  if (fd_ < 0) return;
  std::string rest;
  rest.swap(buffer_);
  const int fd = fd_;
  if (!rest.empty()) write_out(rest);
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_write(errno);
}

void ReportFile::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_write(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ReportFile::fail_write(int error_number) {
  buffer_.clear();
  if (error_number == EBADF || error_number == EACCES || error_number == EPERM) {
    throw RunTimeError(ErrorNumber::kReportReadOnly, Operation::Write, name_, "the report file may only be read");
  }
  throw RunTimeError(ErrorNumber::kWriteFailed, Operation::Write, name_,
                     std::string("cannot write the report file: ") + std::strerror(error_number));
}

}  // namespace qiro
