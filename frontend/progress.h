#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace tritree {

// One line on standard error, updated in place, that tells how far a long
// run has come. It appears only once the run has taken a second, changes
// at most ten times a second, and is cleared before any other text goes to
// standard error and at the end. Safe to call from several threads.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled);
  ~ProgressLine() { Clear(); }

  bool enabled() const { return enabled_; }
  void Show(const std::string& text);
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  const bool enabled_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point shownAt_{};
  bool shown_ = false;
  std::mutex mutex_;
};

}  // namespace tritree
