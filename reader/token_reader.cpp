#include "reader/token_reader.h"

#include <cstring>

namespace tritree {

TokenReader::TokenReader(ByteSource& source) : source_(source), buffer_(kReadBlockBytes) {}

bool TokenReader::Refill(std::size_t keepFrom, Need need) {
  if (atEnd_) return false;
  if (held_) {
    if (need == Need::kAhead) return false;
    std::rethrow_exception(held_);
  }
  const std::size_t kept = end_ - keepFrom;
  std::memmove(buffer_.data(), buffer_.data() + keepFrom, kept);
  begin_ -= keepFrom;
  end_ = kept;
  // A token longer than the buffer grows it.
  if (buffer_.size() - kept < kReadBlockBytes / 2) buffer_.resize(buffer_.size() * 2);
  std::size_t got = 0;
  try {
    got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  } catch (...) {
    if (need == Need::kNeeded) throw;
    held_ = std::current_exception();
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
  taken_ += got;
  return true;
}

std::string_view TokenReader::NextAfterRefill() {
  for (;;) {
    while (begin_ < end_ && IsSpace(buffer_[begin_])) ++begin_;
    if (begin_ < end_) break;
    if (!Refill(end_)) return {};
  }
  std::size_t stop = begin_;
  for (;;) {
    while (stop < end_ && !IsSpace(buffer_[stop])) ++stop;
    if (stop - begin_ > kLongestToken) {
      stop = begin_ + kLongestToken + 1;  // cut: the rest is not read
      break;
    }
    if (stop < end_) break;
    const std::size_t scanned = stop - begin_;
    const bool more = Refill(begin_);
    stop = begin_ + scanned;
    if (!more) break;
  }
  const std::string_view token(buffer_.data() + begin_, stop - begin_);
  begin_ = stop;
  return token;
}

bool TokenReader::SkipSpace() {
  for (;;) {
    while (begin_ < end_ && IsSpace(buffer_[begin_])) ++begin_;
    if (begin_ < end_) return true;
    if (!Refill(end_)) return false;
  }
}

void TokenReader::Want(std::size_t bytes) {
  while (end_ - begin_ < bytes && Refill(begin_, Need::kAhead)) {
  }
}

std::string_view TokenReader::NextAtMost(std::size_t limit, bool& cut) {
  cut = false;
  if (!SkipSpace()) return {};
  Want(limit + 1);
  std::size_t stop = begin_;
  while (stop < end_ && stop - begin_ <= limit && !IsSpace(buffer_[stop])) ++stop;
  cut = stop - begin_ > limit;
  if (cut)
    stop = begin_ + limit;
  else
    ThrowHeldAt(stop);
  const std::string_view token(buffer_.data() + begin_, stop - begin_);
  begin_ = stop;
  return token;
}

std::string_view TokenReader::NextField(std::size_t width) {
  if (!SkipSpace()) return {};
  Want(width);
  std::size_t stop = begin_;
  while (stop < end_ && stop - begin_ < width && buffer_[stop] != '\n' && buffer_[stop] != '\r') ++stop;
  if (stop - begin_ < width) ThrowHeldAt(stop);
  const std::string_view field(buffer_.data() + begin_, stop - begin_);
  begin_ = stop;
  return field;
}

}  // namespace tritree
