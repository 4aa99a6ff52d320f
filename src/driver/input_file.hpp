// The input file as a source of bytes for the input reader.
#pragma once

#include <array>
#include <string>

#include "driver/input_reader.hpp"

namespace qiro {

class InputFile : public ByteSource {
 public:
  // Opens the file for reading. Throws RunTimeError F6416 when it does not exist and F6414
  // when it may not be opened.
  explicit InputFile(std::string name);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const { return name_; }

  // The next byte, or -1 at the end of the file. Throws RunTimeError F6500 on a read error.
  int get() override;

 private:
  std::string name_;
  int fd_ = -1;
  // Filled by each read; only the bytes that the read returned are looked at, so the buffer
  // is left unset (no page of it is touched before a read writes it).
  std::array<unsigned char, 65536> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace qiro
