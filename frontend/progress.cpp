#include "frontend/progress.h"

#include <algorithm>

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


std::string Percent(std::uint64_t part, std::uint64_t whole) {
  return std::to_string(whole > 0 ? part * 100 / whole : 0) + "%";
}

std::string BuildProgress(std::string_view stage, int done, int all) {
  return std::string(stage) + ", " + Percent(static_cast<std::uint64_t>(std::max(done, 0)),
                                             static_cast<std::uint64_t>(std::max(all, 0)));
}

std::string DatasetsProgress(std::string_view program, long done, std::uint64_t bytesRead,
                             const std::optional<DatasetBuild>& building) {
  std::string text = std::string(program) + ": " + std::to_string(done) + (done == 1 ? " dataset" : " datasets") +
                     " done, " + std::to_string(bytesRead >> 20) + " MiB read";
  if (building)
    text += "; dataset " + std::to_string(building->dataset + 1) + ": " +
            BuildProgress(building->stage, building->done, building->all);
  return text;
}

}  // namespace tritree
