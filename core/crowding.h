#pragma once

#include <atomic>
#include <chrono>

namespace tritree {

// Whether the machine has more threads ready to run than CPUs, as the
// kernel counts them (the running threads of /proc/loadavg against the
// CPUs online), so that threads with nothing to do stop spinning and leave
// the CPUs to those with work. A reading is kept for a few milliseconds,
// so that many threads may ask often; any thread may ask.
class Crowding {
 public:
  Crowding();
  ~Crowding();
  Crowding(const Crowding&) = delete;
  Crowding& operator=(const Crowding&) = delete;

  // False when the count cannot be read.
  bool Now();

 private:
  using Clock = std::chrono::steady_clock;
  int loadAverage_ = -1;  // /proc/loadavg, open
  const unsigned onlineCpus_;
  std::atomic<Clock::rep> readAt_{0};
  std::atomic<bool> crowded_{false};
};

}  // namespace tritree
