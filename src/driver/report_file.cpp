#include "driver/report_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/run_end.hpp"
#include "driver/write_all.hpp"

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
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  lock();
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes the lock of a regular report file without waiting. Only another run's lock refuses the
// file; a file system without locks is written unlocked. A device (a terminal, /dev/null) is
// shared by nature and not locked.
void ReportFile::lock() {
  if (!regular_) return;
  int locked = 0;
  do {
    locked = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0 || errno != EWOULDBLOCK) return;
  ::close(fd_);
  fd_ = -1;
  throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, name_,
                     "another run is using the report file");
}

void ReportFile::write_record(std::string_view record) {
  if (read_only_) fail_write(EBADF);
  if (!written_) {
    written_ = true;
    // Only a regular file can be cut; a device such as a terminal is written as it is.
    if (regular_ && ::ftruncate(fd_, 0) != 0) fail_write(errno);
  }
  framed_.assign(record);
  framed_.append("\r\n");
  write_out(framed_);
  size_ += framed_.size();
}

void ReportFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_write(errno);
}

void ReportFile::write_out(std::string_view bytes) {
  if (const int error_number = write_all(fd_, bytes)) fail_write(error_number);
}

void ReportFile::fail_write(int error_number) {
  // The part of a record that reached the file is taken off again; if that fails too, the
  // write error is still the one reported.
  if (regular_ && fd_ >= 0 && written_) {
    static_cast<void>(::ftruncate(fd_, static_cast<off_t>(size_)));
  }
  if (error_number == EBADF || error_number == EACCES || error_number == EPERM) {
    throw RunTimeError(ErrorNumber::kReportReadOnly, Operation::Write, name_, "the report file may only be read");
  }
  throw RunTimeError(ErrorNumber::kWriteFailed, Operation::Write, name_,
                     std::string("cannot write the report file: ") + std::strerror(error_number));
}

}  // namespace qiro
