#pragma once

#include <cstddef>

#pragma GCC visibility push(default)
namespace tritree {

// Where the text of a matrix comes from, for readers of other inputs than
// files and streams. Read fills the start of a buffer and returns how many
// bytes it put there, 0 only at the end of the input; a read error throws
// std::system_error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

}  // namespace tritree
#pragma GCC visibility pop
