#pragma once

// Tokens with a look ahead, for the layouts that tell from the first
// record whether the diagonal is there.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "reader/token_reader.h"

namespace tritree {

class LookaheadTokens {
 public:
  explicit LookaheadTokens(TokenReader& reader) : reader_(reader) {}

  std::string_view Next() {
    if (ahead_.empty()) return reader_.Next();
    current_ = std::move(ahead_.front());
    ahead_.pop_front();
    return current_;
  }

  // The token k places ahead (0 is the next one); empty past the end.
  std::string_view Peek(std::size_t k) {
    while (ahead_.size() <= k) {
      if (!ahead_.empty() && ahead_.back().empty()) return {};  // the end
      ahead_.emplace_back(reader_.Next());
    }
    return ahead_[k];
  }

  // Whether no token waits in the look ahead: then the reader's own quick
  // path may take the next one.
  bool NothingAhead() const { return ahead_.empty(); }
  TokenReader& reader() { return reader_; }

  std::string_view NextAtMost(std::size_t limit, bool& cut) { return reader_.NextAtMost(limit, cut); }
  std::string_view NextField(std::size_t width) { return reader_.NextField(width); }

 private:
  TokenReader& reader_;
  std::deque<std::string> ahead_;
  std::string current_;
};

}  // namespace tritree
