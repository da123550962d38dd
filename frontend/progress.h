#pragma once

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// The texts of the progress line.

// "40%": `part` of `whole`, rounded down; 0% of nothing.
std::string Percent(std::uint64_t part, std::uint64_t whole);

// "placing taxa, 40%": how far a build has come at its `stage`.
std::string BuildProgress(std::string_view stage, int done, int all);

// Where the build of one of several datasets (counted from 0) stands.
struct DatasetBuild {
  long dataset = -1;
  std::string_view stage;
  int done = 0;
  int all = 0;
};

// "tritree: 3 datasets done, 12 MiB read; dataset 4: placing taxa, 40%":
// the datasets written, the input read, and the build of the next dataset
// when there is one to show.
std::string DatasetsProgress(std::string_view program, long done, std::uint64_t bytesRead,
                             const std::optional<DatasetBuild>& building);

}  // namespace tritree
