#include "driver/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/run_end.hpp"
#include "driver/write_all.hpp"

namespace qiro {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_link(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool is_named_pipe(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The name of the temporary file beside TARGET: the target's name with ".tmp", the process
// number, "-" and ATTEMPT, the target's name cut short where the whole would be longer than a
// name of the directory may be.
std::string temporary_name(const std::string& target, int attempt) {
  const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
  const std::size_t slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t room = NAME_MAX - suffix.size();
  return target.substr(0, start) + target.substr(start, room) + suffix;
}

}  // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {}

OutputFile::~OutputFile() { remove_temporary(); }

void OutputFile::open() {
  target_ = output_target(name_);
  switch (target_->kind) {
    case OutputTarget::Kind::kFile:
      create_temporary();
      return;
    case OutputTarget::Kind::kStream:
      open_stream();
      return;
    case OutputTarget::Kind::kDescriptor:
      open_descriptor();
      return;
  }
}

void OutputFile::write_record(std::string_view record) {
  buffer_.append(record);
  buffer_.push_back('\n');
  if (buffer_.size() >= kBufferSize) {
    write_out(buffer_);
    buffer_.clear();
  }
}

void OutputFile::complete() {
  write_out(buffer_);
  buffer_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  if (!temporary_.empty() && std::rename(temporary_.c_str(), target_->path.c_str()) != 0) {
    fail(errno);
  }
  // A termination signal that came between the renaming and here removes the complete file:
  // the run then leaves no output of that name, which is sound as well.
  temporary_on_signal_.clear();
  older_on_signal_.clear();
  temporary_.clear();
  completed_ = true;
}

void OutputFile::discard() {
  if (completed_ || !target_ || target_->kind != OutputTarget::Kind::kFile) return;
  remove_temporary();
  if (is_regular_file(target_->path)) ::unlink(target_->path.c_str());
  older_on_signal_.clear();
}

// A stream is opened without waiting (a named pipe then needs a reader already), then written
// with waiting, at its end.
void OutputFile::open_stream() {
  fd_ = ::open(target_->path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0 && errno == ENXIO && is_named_pipe(target_->path)) {
    refuse_opening("the named pipe has no reader", 0);
  }
  if (fd_ < 0) refuse_opening("cannot open the stream", errno);
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    refuse_opening("cannot open the stream", errno);
  }
}

// A descriptor of the process is written through a copy of it, so that the output goes where
// the descriptor's own writes go (after the text already written to it, for a file opened to
// append).
void OutputFile::open_descriptor() {
  const int flags = ::fcntl(target_->descriptor, F_GETFL);
  if (flags < 0) refuse_opening("cannot open the stream", errno);
  if ((flags & O_ACCMODE) == O_RDONLY) refuse_opening("the stream may only be read", 0);
  fd_ = ::fcntl(target_->descriptor, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) refuse_opening("cannot open the stream", errno);
}

// The temporary file, created anew (never an existing file) with the permissions a new file of
// the directory gets. A name that leads through more links than the system follows is refused.
void OutputFile::create_temporary() {
  if (is_link(target_->path)) refuse_opening("cannot create a file beside it", ELOOP);
  for (int attempt = 0;; ++attempt) {
    temporary_ = temporary_name(target_->path, attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST || attempt == 99) {
      const int error_number = errno;
      temporary_.clear();
      refuse_opening("cannot create a file beside it", error_number);
    }
  }
  temporary_on_signal_.set(temporary_);
  older_on_signal_.set(target_->path);
}

void OutputFile::refuse_opening(const std::string& reason, int error_number) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, name_,
                     error_number == 0 ? reason : reason + ": " + std::strerror(error_number));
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
  temporary_on_signal_.clear();
  temporary_.clear();
}

}  // namespace qiro
