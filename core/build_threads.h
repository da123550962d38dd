#pragma once

#include <memory>

#include "tritree/build.h"
#include "tritree/thread_pool.h"

namespace tritree {

// The threads a build may use: the options' pool when it has more than one
// thread; without a pool, one of the build's own of `threads`, made when
// first asked for; none (null) for one thread.
class BuildThreads {
 public:
  explicit BuildThreads(const BuildOptions& options) : given_(options.pool), threads_(options.threads) {}

  ThreadPool* Get() {
    if (given_ != nullptr) return given_->threads() > 1 ? given_ : nullptr;
    if (threads_ <= 1) return nullptr;
    if (!own_) own_ = std::make_unique<ThreadPool>(threads_);
    return own_.get();
  }

 private:
  ThreadPool* given_;
  unsigned threads_;
  std::unique_ptr<ThreadPool> own_;
};

}  // namespace tritree
