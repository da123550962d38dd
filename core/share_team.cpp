#include "core/share_team.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tritree {
namespace {

// Waits until `value` differs from `old`: first spinning for a while, since
// the next job or the last share often comes within microseconds, and a
// sleep and a wake-up cost far more than that; then asleep.
template <class Value>
Value WaitWhile(const std::atomic<Value>& value, Value old) {
  constexpr int kSpins = 1 << 14;
  for (int spin = 0; spin < kSpins; ++spin) {
    const Value now = value.load(std::memory_order_acquire);
    if (now != old) return now;
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }
  value.wait(old);
  return value.load();
}

}  // namespace

ShareTeam::ShareTeam(unsigned threads) {
  for (unsigned index = 1; index < threads; ++index) helpers_.emplace_back([this, index] { Help(index); });
}

ShareTeam::~ShareTeam() {
  stopping_ = true;
  round_.fetch_add(1);
  round_.notify_all();
}

std::span<const int> ShareTeam::ShareOf(unsigned index) const {
  const std::size_t parts = helpers_.size() + 1;
  const std::size_t begin = list_.size() * index / parts, end = list_.size() * (index + 1) / parts;
  return list_.subspan(begin, end - begin);
}

void ShareTeam::Run(std::span<const int> list, const Job& job) {
  list_ = list;
  job_ = &job;
  done_ = 0;
  round_.fetch_add(1);
  round_.notify_all();
  job(ShareOf(0));
  const auto helpers = static_cast<unsigned>(helpers_.size());
  for (unsigned done = done_.load(); done != helpers;) done = WaitWhile(done_, done);
}

void ShareTeam::Help(unsigned index) {
  std::uint64_t seen = 0;
  for (;;) {
    seen = WaitWhile(round_, seen);
    if (stopping_) return;
    (*job_)(ShareOf(index));
    done_.fetch_add(1);
    done_.notify_one();
  }
}

}  // namespace tritree
