#include "core/crowding.h"

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace tritree {
namespace {

// How long a reading is trusted.
constexpr auto kKeptFor = std::chrono::milliseconds(2);

// A file opened for reading on a descriptor above 2: with a standard stream
// closed, a plain open would take its number, and the program would read
// this file as its input. -1 when it cannot be opened.
int OpenAboveStandardStreams(const char* path) {
  const int opened = open(path, O_RDONLY | O_CLOEXEC);
  if (opened < 0 || opened > 2) return opened;
  const int moved = fcntl(opened, F_DUPFD_CLOEXEC, 3);
  close(opened);
  return moved;
}

}  // namespace

Crowding::Crowding()
    : loadAverage_(OpenAboveStandardStreams("/proc/loadavg")),
      onlineCpus_(static_cast<unsigned>(std::max(1, get_nprocs()))) {}

Crowding::~Crowding() {
  if (loadAverage_ >= 0) close(loadAverage_);
}

bool Crowding::Now() {
  if (loadAverage_ < 0) return false;
  const Clock::rep now = Clock::now().time_since_epoch().count();
  Clock::rep readAt = readAt_.load(std::memory_order_relaxed);
  if (readAt != 0 && now - readAt < std::chrono::duration_cast<Clock::duration>(kKeptFor).count())
    return crowded_.load(std::memory_order_relaxed);
  if (!readAt_.compare_exchange_strong(readAt, now, std::memory_order_relaxed))
    return crowded_.load(std::memory_order_relaxed);  // another thread reads it
  // "0.52 0.58 0.59 3/245 12345": ready threads, then all threads.
  char text[128];
  const ssize_t length = pread(loadAverage_, text, sizeof text - 1, 0);
  if (length <= 0) return crowded_.load(std::memory_order_relaxed);
  const char* const end = text + length;
  const char* field = text;
  for (int blanks = 0; field < end && blanks < 3; ++field)
    if (*field == ' ') ++blanks;
  unsigned ready = 0;
  if (std::from_chars(field, end, ready).ec == std::errc()) crowded_.store(ready > onlineCpus_, std::memory_order_relaxed);
  return crowded_.load(std::memory_order_relaxed);
}

}  // namespace tritree
