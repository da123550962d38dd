#pragma once

// The lines of a source, for the layouts whose records are lines: the pair
// list and the table.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "tritree/byte_source.h"

namespace tritree {

class LineReader {
 public:
  explicit LineReader(ByteSource& source) : source_(source) {}

  // The next line without its end (a newline, with a carriage return before
  // it or not), valid until the next call; nothing at the end of the input.
  // The first line loses a UTF-8 byte-order mark. A read error throws
  // std::system_error.
  std::optional<std::string_view> Next();

  // The next line that is not blank, with the blank ones before it taken;
  // nothing at the end of the input.
  std::optional<std::string_view> NextNotBlank();

  // The number of the line that Next returned last, from 1.
  int number() const { return number_; }

 private:
  // Reads more input; false at the end.
  bool Refill();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first byte of the next line
  bool atEnd_ = false;
  int number_ = 0;
};

// Whether a line holds nothing but white space.
bool IsBlank(std::string_view line);

}  // namespace tritree
