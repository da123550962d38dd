/*
 * Splits a list between the calling thread and its helpers: raising the round counter wakes them,
 * and Run returns once each has counted itself done.
 */
#include "rescore_team.h"

namespace tritree {

RescoreTeam::RescoreTeam(unsigned threads) {
  for (unsigned index = 1; index < threads; ++index) helpers_.emplace_back([this, index] { Help(index); });
}

RescoreTeam::~RescoreTeam() {
  // Set before the round changes, so a woken helper sees it.
  stopping_ = true;
  round_.fetch_add(1);
  round_.notify_all();
}

std::span<const int> RescoreTeam::ShareOf(unsigned index) const {
  const std::size_t parts = helpers_.size() + 1;
  // Ten entries in three parts give [0,3), [3,6), [6,10).
  const std::size_t begin = list_.size() * index / parts, end = list_.size() * (index + 1) / parts;
  return list_.subspan(begin, end - begin);
}

void RescoreTeam::Run(std::span<const int> list, const Job& job) {
  list_ = list;
  job_ = &job;
  // Reset before the wake-up, or an early helper's count would be lost.
  done_ = 0;
  round_.fetch_add(1);
  round_.notify_all();
  job(ShareOf(0));
  const auto helpers = static_cast<unsigned>(helpers_.size());
  for (unsigned done; (done = done_.load()) != helpers;) done_.wait(done);
}

void RescoreTeam::Help(unsigned index) {
  std::uint64_t seen = 0;
  for (;;) {
    // Returns at once if the round has already moved past `seen`.
    round_.wait(seen);
    seen = round_.load();
    if (stopping_) return;
    (*job_)(ShareOf(index));
    done_.fetch_add(1);
    done_.notify_one();
  }
}

}  // namespace tritree
