#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <istream>
#include <system_error>

#include "tritree/byte_source.h"

namespace tritree {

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

namespace tritree {

// Counts the bytes that pass and reports the count after each read.
class CountingSource : public ByteSource {
 public:
  CountingSource(std::unique_ptr<ByteSource> source, std::function<void(std::uint64_t)> report)
      : source_(std::move(source)), report_(std::move(report)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t got = source_->Read(buffer, size);
    count_ += got;
    report_(count_);
    return got;
  }

 private:
  std::unique_ptr<ByteSource> source_;
  std::function<void(std::uint64_t)> report_;
  std::uint64_t count_ = 0;
};

}  // namespace tritree
