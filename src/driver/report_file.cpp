#include "driver/report_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/run_end.hpp"
#include "driver/write_all.hpp"

namespace qiro {

namespace {

// The bytes that the system writes as a whole: the smallest page of a file, and the most that
// a write to a pipe carries out at once.
constexpr std::uint64_t kWholeWriteBytes = 4096;

}  // namespace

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

void ReportFile::write_record(std::string_view record) { write_records({&record, 1}); }

void ReportFile::write_records(std::span<const std::string_view> records) {
  if (records.empty()) return;
  start_writing();
  for (const std::string_view record : records) {
    const std::uint64_t page_end = (size_ / kWholeWriteBytes + 1) * kWholeWriteBytes;
    if (!group_.empty() && size_ + group_.size() + record.size() + 2 > page_end) write_group();
    group_.append(record);
    group_.append("\r\n");
    record_ends_.push_back(group_.size());
  }
  write_group();
}

void ReportFile::start_writing() {
  if (read_only_) fail_write(EBADF);
  if (!written_) {
    written_ = true;
    // Only a regular file can be cut; a device such as a terminal is written as it is.
    if (regular_ && ::ftruncate(fd_, 0) != 0) fail_write(errno);
  }
}

// Writes the records of the group and empties it. When the write fails, the records that
// reached the file whole count as written.
void ReportFile::write_group() {
  std::size_t reached = 0;
  const int error_number = write_all(fd_, group_, &reached);
  std::size_t whole = error_number == 0 ? group_.size() : 0;
  for (const std::size_t end : record_ends_) {
    if (end <= reached) whole = std::max(whole, end);
  }
  size_ += whole;
  group_.clear();
  record_ends_.clear();
  if (error_number != 0) fail_write(error_number);
}

void ReportFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_write(errno);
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
