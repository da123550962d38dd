#pragma once

// Byte sources over a FILE* and a std::istream, and the ones that stand
// between a source and its reader: counting for progress, recording the
// start of a text.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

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

// Keeps a copy of the first `limit` bytes that pass, for the start of a
// text to be read again.
class RecordingSource : public ByteSource {
 public:
  RecordingSource(std::unique_ptr<ByteSource> source, std::size_t limit)
      : source_(std::move(source)), limit_(limit) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t got = source_->Read(buffer, size);
    if (recorded_.size() < limit_) recorded_.append(buffer, std::min(got, limit_ - recorded_.size()));
    if (got == 0) complete_ = true;
    return got;
  }
  const std::string& recorded() const { return recorded_; }
  bool complete() const { return complete_; }  // the whole input is recorded

 private:
  std::unique_ptr<ByteSource> source_;
  std::size_t limit_;
  std::string recorded_;
  bool complete_ = false;
};

}  // namespace tritree
