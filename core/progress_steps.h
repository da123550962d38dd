#pragma once

// How a build tells its progress (BuildOptions::progress): once each time
// the share done passes another hundredth, so that the callback (a
// progress line, a Python callable) runs at most a hundred times a build
// whatever its size, the last time with everything done.

#include <algorithm>
#include <cstdint>
#include <functional>

namespace tritree {

class ProgressSteps {
 public:
  static constexpr std::int64_t kSteps = 100;

  // `report` may be empty: then nothing is told. It is held by reference.
  explicit ProgressSteps(const std::function<void(int, int)>& report) : report_(report) {}

  // `done` of `total` is done, `done` never less than at the call before.
  // Whatever the callback throws goes to the caller.
  void Reached(int done, int total) {
    if (!report_ || total <= 0) return;
    const std::int64_t step = std::min(kSteps, std::int64_t{done} * kSteps / total);
    if (step <= told_) return;
    told_ = step;
    report_(done, total);
  }

 private:
  const std::function<void(int, int)>& report_;
  std::int64_t told_ = 0;
};

}  // namespace tritree
