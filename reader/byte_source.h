#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <istream>
#include <system_error>

namespace tritree {

// Where the text of a matrix comes from. Read fills the start of a buffer
// and returns how many bytes it put there, 0 only at the end of the input;
// a read error throws std::system_error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t got = std::fread(buffer, 1, size, file_);
    if (got == 0 && std::ferror(file_)) throw std::system_error(errno, std::generic_category());
    return got;
  }

 private:
  std::FILE* file_;
};

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::istream& stream) : stream_(stream) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    stream_.read(buffer, static_cast<std::streamsize>(size));
    if (stream_.bad()) throw std::system_error(std::make_error_code(std::errc::io_error));
    return static_cast<std::size_t>(stream_.gcount());
  }

 private:
  std::istream& stream_;
};

}  // namespace tritree
