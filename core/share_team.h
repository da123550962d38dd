#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace tritree {

// Threads that share out one job over a list of taxa, again and again:
// the Yt phase's rescoring after each insertion, where each taxon's scores
// depend on its own distances only. Each thread
// takes one contiguous share of the list, the calling thread the first, so
// that the results are those of one thread. The helpers sleep between
// jobs on the job counter.
class ShareTeam {
 public:
  using Job = std::function<void(std::span<const int> share)>;

  // `threads` counts the calling thread.
  explicit ShareTeam(unsigned threads);
  ShareTeam(const ShareTeam&) = delete;
  ShareTeam& operator=(const ShareTeam&) = delete;
  ~ShareTeam();

  // Runs job on every share of `list`, returning when all are done.
  void Run(std::span<const int> list, const Job& job);

 private:
  std::span<const int> ShareOf(unsigned index) const;
  void Help(unsigned index);

  std::span<const int> list_;
  const Job* job_ = nullptr;
  std::atomic<std::uint64_t> round_ = 0;
  std::atomic<unsigned> done_ = 0;
  std::atomic<bool> stopping_ = false;
  std::vector<std::jthread> helpers_;
};

}  // namespace tritree
