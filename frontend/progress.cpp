#include "frontend/progress.h"

namespace tritree {

ProgressLine::ProgressLine(bool enabled) : enabled_(enabled) {}

void ProgressLine::Show(const std::string& text) {
  if (!enabled_) return;
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  if (shown_ && now - shownAt_ < std::chrono::milliseconds(100)) return;
  // Back to the start of the line, the text, then the rest of the line cleared.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  shown_ = true;
  shownAt_ = now;
}

void ProgressLine::Clear() {
  if (!enabled_) return;
  const std::lock_guard lock(mutex_);
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace tritree
