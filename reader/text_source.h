#pragma once

// Input held in memory whole, as a mapped file or a caller's text: the
// parallel reader works on it in place, and the token reader is moved past
// what it read.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "tritree/byte_source.h"

namespace tritree {

// Hands out a text in memory, reporting the bytes handed out so far after
// each read and each move.
class TextSource : public ByteSource {
 public:
  TextSource(std::string_view text, std::function<void(std::uint64_t)> progress)
      : text_(text), progress_(std::move(progress)) {}

  std::size_t Read(char* buffer, std::size_t size) override;

  std::string_view text() const { return text_; }

  // Continues from `position` on, as if the bytes before it had been read.
  void MoveTo(std::uint64_t position);

 private:
  void Report() const {
    if (progress_) progress_(position_);
  }

  std::string_view text_;
  std::function<void(std::uint64_t)> progress_;
  std::uint64_t position_ = 0;
};

// A regular file mapped into memory, from a stream's position to the end.
// A file that shrinks while mapped makes reading its lost end fault, as it
// would for any program that maps its input.
class MappedFile {
 public:
  // Nothing when the stream is not a regular file, is empty from its
  // position on, or cannot be mapped.
  static std::optional<MappedFile> Of(std::FILE* stream);

  MappedFile(MappedFile&& other) noexcept
      : mapping_(std::exchange(other.mapping_, nullptr)), size_(other.size_), start_(other.start_) {}
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view text() const { return {static_cast<const char*>(mapping_) + start_, size_ - start_}; }

 private:
  MappedFile(void* mapping, std::size_t size, std::size_t start) : mapping_(mapping), size_(size), start_(start) {}

  void* mapping_;
  std::size_t size_;
  std::size_t start_;
};

}  // namespace tritree
