#include "driver/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/run_end.hpp"
#include "driver/write_all.hpp"

namespace qiro {

namespace {

// The file that NAME stands for: the end of its chain of links, where that exists.
std::string file_behind(const std::string& name) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(name, error);
  return error ? name : resolved.string();
}

// True for a name that leads to a stream (a terminal, a pipe, a socket, a character device).
bool is_stream(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 &&
         (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool is_regular_file(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {}

OutputFile::~OutputFile() { remove_temporary(); }

void OutputFile::write_record(std::string_view record) {
  if (fd_ < 0) open_for_writing();
  buffer_.append(record);
  buffer_.push_back('\n');
  if (buffer_.size() >= kBufferSize) {
    write_out(buffer_);
    buffer_.clear();
  }
}

void OutputFile::complete() {
  if (fd_ < 0) open_for_writing();
  write_out(buffer_);
  buffer_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  if (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail(errno);
  }
  temporary_.clear();
  completed_ = true;
}

void OutputFile::discard() {
  if (completed_) return;
  remove_temporary();
  const std::string target = file_behind(name_);
  if (is_regular_file(target)) ::unlink(target.c_str());
}

void OutputFile::open_for_writing() {
  target_ = file_behind(name_);
  if (!is_stream(target_)) {
    create_temporary();
    return;
  }
  fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) {
    throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, name_,
                       std::string("cannot open the stream: ") + std::strerror(errno));
  }
}

// The temporary file: the target's name with ".tmp", the process number and a counter,
// created anew (never an existing file) with the permissions a new file of the directory gets.
void OutputFile::create_temporary() {
  const std::string stem = target_ + ".tmp" + std::to_string(::getpid()) + "-";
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
