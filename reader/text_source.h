#pragma once

// Input that can be read at any place: a regular file or a caller's text in
// memory. The token reader reads it in order; the parallel reader reads
// pieces of it at their places on several threads, and the token reader is
// then moved past what it read.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "tritree/byte_source.h"

namespace tritree {

// Reports the bytes handed out so far after each read and each move.
class PlacedSource : public ByteSource {
 public:
  explicit PlacedSource(std::function<void(std::uint64_t)> progress) : progress_(std::move(progress)) {}

  std::size_t Read(char* buffer, std::size_t size) final;

  // The bytes from the start on.
  virtual std::uint64_t size() const = 0;

  // Copies the bytes [offset, offset + size) into `buffer`, as far as the
  // input reaches; returns how many. Safe on several threads at once.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const = 0;

  // Continues from `position` on, as if the bytes before it had been read.
  void MoveTo(std::uint64_t position);

 private:
  void Report() const {
    if (progress_) progress_(position_);
  }

  std::function<void(std::uint64_t)> progress_;
  std::uint64_t position_ = 0;
};

// A text in memory.
class TextSource : public PlacedSource {
 public:
  TextSource(std::string_view text, std::function<void(std::uint64_t)> progress)
      : PlacedSource(std::move(progress)), text_(text) {}

  std::uint64_t size() const override { return text_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override;

 private:
  std::string_view text_;
};

// A regular file, from a stream's position to its end as it was when
// opened. The stream's own buffer is not used.
class RegularFileSource : public PlacedSource {
 public:
  // Nothing when the stream is not a regular file or is empty from its
  // position on.
  static std::unique_ptr<RegularFileSource> Of(std::FILE* stream, std::function<void(std::uint64_t)> progress);

  std::uint64_t size() const override { return size_; }
  // A file that shrank gives fewer bytes; a failing read throws
  // std::system_error.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override;

 private:
  RegularFileSource(int descriptor, std::uint64_t start, std::uint64_t size,
                    std::function<void(std::uint64_t)> progress)
      : PlacedSource(std::move(progress)), descriptor_(descriptor), start_(start), size_(size) {}

  int descriptor_;
  std::uint64_t start_;  // the stream's position when opened
  std::uint64_t size_;
};

}  // namespace tritree
