#include "tritree/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tritree {
namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

ThreadPool::ThreadPool(unsigned threads) : threads_(std::max(1u, threads)) {}

// The helpers start with the first work shared, so that a run that never
// shares any makes no thread. When the system refuses one (a limit on
// processes, or on address space, where each thread reserves its stack),
// or memory for it runs out, the pool makes do with those it has: the same
// work, on fewer threads.
//
// Signals sent to the process (an interrupt, a hang-up, a child's end) are
// left to the caller's threads: the helpers start with them blocked, so
// they never take one, whichever thread shares work first and whatever its
// mask. A program's handler then runs on a thread of its own.
void ThreadPool::StartHelpers() {
  sigset_t sentToProcess, previous;
  sigemptyset(&sentToProcess);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGCHLD, SIGWINCH})
    sigaddset(&sentToProcess, signal);
  pthread_sigmask(SIG_BLOCK, &sentToProcess, &previous);
  const unsigned wanted = threads();
  for (unsigned helper = 1; helper < wanted; ++helper) {
    try {
      helpers_.emplace_back([this] { HelpUntil(nullptr); });
    } catch (const std::exception&) {  // a thread refused, or no memory for its handle
      threads_.store(static_cast<unsigned>(helpers_.size()) + 1, std::memory_order_relaxed);
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  helpers_.clear();  // joins them
}

void ThreadPool::Share(const std::shared_ptr<Job>& job) {
  Post(job);
  Take(*job, 0);
  WaitFor(*job);
  Rethrow(*job);
}

void ThreadPool::Post(const std::shared_ptr<Job>& job) {
  std::call_once(helpersStarted_, [this] { StartHelpers(); });
  bool anyAsleep;
  {
    const std::lock_guard lock(lock_);
    queue_.push_back(job);
    posted_.fetch_add(1, std::memory_order_relaxed);
    anyAsleep = sleeping_ > 0;
  }
  if (anyAsleep) wake_.notify_all();
}

void ThreadPool::Take(Job& job, unsigned worker) {
  for (;;) {
    const std::size_t piece = job.next.fetch_add(1);
    if (piece >= job.count) return;
    // Whoever claims the last piece takes the job off the queue, so that no
    // thread looks at it again.
    if (piece + 1 == job.count) Unqueue(job);
    if (piece < job.failedPiece.load()) {
      try {
        job.Do(piece, worker);
      } catch (...) {
        const std::lock_guard lock(job.failureLock);
        if (piece < job.failedPiece.load()) {
          job.failure = std::current_exception();
          job.failedPiece = piece;
        }
      }
    }
    if (job.finished.fetch_add(1) + 1 == job.count) {
      job.done.store(1);
      job.done.notify_all();
      if (awaiting_.load() > 0) {
        // Taken and released, so that a thread that saw the job unfinished
        // is asleep by now and hears the notice.
        { const std::lock_guard lock(lock_); }
        wake_.notify_all();
      }
    }
  }
}

// A thread takes part in a job it found queued, as the next worker. The
// caller and the helpers make at most threads() workers; a thread waiting
// for a task may join too, and a piece may wait for a task and so join its
// own job again, but only while the numbers last.
void ThreadPool::Join(Job& job) {
  const unsigned worker = job.workers.fetch_add(1);
  if (worker < threads()) Take(job, worker);
}

void ThreadPool::Unqueue(const Job& job) {
  const std::lock_guard lock(lock_);
  const auto place = std::find_if(queue_.begin(), queue_.end(),
                                  [&job](const std::shared_ptr<Job>& queued) { return queued.get() == &job; });
  if (place != queue_.end()) queue_.erase(place);
}

// The oldest queued job with a piece left and a worker number to give;
// called with lock_ held.
std::shared_ptr<ThreadPool::Job> ThreadPool::Claimable() {
  for (const std::shared_ptr<Job>& job : queue_)
    if (job->next.load() < job->count && job->workers.load() < threads()) return job;
  return nullptr;
}

void ThreadPool::HelpUntil(const Job* awaited) {
  std::unique_lock lock(lock_);
  bool lookedOn = false;  // since the last job or wake-up
  for (;;) {
    if (awaited != nullptr ? awaited->done.load() != 0 : stopping_) return;
    if (const std::shared_ptr<Job> job = Claimable()) {
      lock.unlock();
      Join(*job);
      lock.lock();
      lookedOn = false;
      continue;
    }
    if (awaited == nullptr && !lookedOn) {
      LookOn(lock);
      lookedOn = true;
      continue;
    }
    ++sleeping_;
    wake_.wait(lock);
    --sleeping_;
    lookedOn = false;
  }
}

// A helper that runs out of work keeps looking for a short while before it
// sleeps: the next job of a build often comes within microseconds (the
// next insertion's rescoring), much sooner than a sleeping thread wakes.
// No longer, so that on a machine short of cores an idle helper does not
// take time from threads with work. Called and returns with `lock` held.
void ThreadPool::LookOn(std::unique_lock<std::mutex>& lock) {
  constexpr auto kLookFor = std::chrono::microseconds(50);
  const std::uint64_t seen = posted_.load();
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + kLookFor;
  for (int spin = 1; posted_.load(std::memory_order_relaxed) == seen; ++spin) {
    Pause();
    if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  lock.lock();
}

void ThreadPool::Finish(Job& job) {
  Take(job, 0);
  if (job.done.load() == 0) {
    awaiting_.fetch_add(1);
    HelpUntil(&job);
    awaiting_.fetch_sub(1);
  }
  Rethrow(job);
}

// Pieces under way on other threads take microseconds, unless their thread
// has been stopped by the system: a short spin, then asleep.
void ThreadPool::WaitFor(const Job& job) {
  constexpr int kSpins = 1 << 12;
  for (int spin = 0; spin < kSpins; ++spin) {
    if (job.done.load() != 0) return;
    Pause();
  }
  while (job.done.load() == 0) job.done.wait(0);
}

// The exception leaves the job, so that it ends on the caller's thread
// rather than on whichever helper lets go of the job last.
void ThreadPool::Rethrow(Job& job) {
  if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
}

}  // namespace tritree
