#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace tritree {

// Threads shared by every parallel part of a run: reading a matrix, the
// rescoring of a triangle build, the datasets of a file. A program makes
// one and passes it (ReadOptions::pool, BuildOptions::pool).
//
// Work is cut into pieces, numbered from 0. Each thread that takes part
// claims the next piece from a shared counter as it is free, and the
// calling thread takes part too: so a call never waits for a helper that
// the system has not run yet (one that comes late finds no piece left);
// only a piece under way on another thread is waited for. Pieces should
// therefore be short: a few microseconds to a few milliseconds.
//
// A piece may use the pool itself (a dataset built on a helper whose build
// shares out its own work): the calling thread can always do every piece of
// its call alone, so nothing waits for a thread that is busy elsewhere.
//
// When pieces throw, the exception of the lowest piece reaches the caller,
// once the pieces under way have returned; pieces not begun are skipped.
// That is the exception that one thread, taking the pieces in order, would
// have thrown.
class ThreadPool {
 public:
  // `threads` counts the calling thread: threads - 1 helpers are started
  // when work is first shared, or as many as the system allows then
  // (threads() tells).
  explicit ThreadPool(unsigned threads = 1);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Lets the helpers finish the pieces they hold, then stops them. Tasks
  // that no thread has begun are dropped.
  ~ThreadPool();

  unsigned threads() const { return threads_.load(std::memory_order_relaxed); }

  // Calls work(piece, worker), or work(piece), for every piece from 0 to
  // count - 1, and returns when every call has returned. `worker`, from 0
  // (the calling thread) to threads() - 1, tells apart the threads taking
  // part in this call, for scratch space of their own.
  template <class Work>
  void ForEach(std::size_t count, Work&& work);

  // The result of `make()`, computed later on a helper, or on the thread
  // that asks for it if no helper has begun it by then.
  template <class Result>
  class Task;
  template <class Make>
  Task<std::invoke_result_t<Make&>> Later(Make make);

 private:
  // Pieces shared with the helpers while a queue holds the job.
  struct Job {
    explicit Job(std::size_t pieces) : count(pieces) {}
    virtual ~Job() = default;
    virtual void Do(std::size_t piece, unsigned worker) = 0;

    const std::size_t count;
    std::atomic<std::size_t> next = 0;      // the next piece to claim
    std::atomic<std::size_t> finished = 0;  // pieces done or skipped
    std::atomic<int> done = 0;              // 1 once every piece is finished
    std::atomic<unsigned> workers = 1;      // worker numbers given out; 0 is the caller's
    std::atomic<std::size_t> failedPiece = static_cast<std::size_t>(-1);  // the lowest that threw
    std::mutex failureLock;
    std::exception_ptr failure;  // that piece's exception
  };

  template <class Call>
  struct Pieces final : Job {
    Pieces(std::size_t count, const Call& call) : Job(count), call_(call) {}
    void Do(std::size_t piece, unsigned worker) override { call_(piece, worker); }
    const Call& call_;
  };

  template <class Result>
  struct Outcome : Job {
    Outcome() : Job(1) {}
    std::optional<Result> result;
  };

  template <class Result, class Make>
  struct Made final : Outcome<Result> {
    explicit Made(Make&& make) : make_(std::move(make)) {}
    void Do(std::size_t, unsigned) override { this->result.emplace(make_()); }
    Make make_;
  };

  // Runs a job of several pieces: queued for the helpers, its pieces taken
  // here too, then waited for; rethrows the lowest piece's exception.
  void Share(const std::shared_ptr<Job>& job);
  void Post(const std::shared_ptr<Job>& job);
  // Claims and runs pieces of `job` until none is left.
  void Take(Job& job, unsigned worker);
  void Join(Job& job);
  void Unqueue(const Job& job);
  std::shared_ptr<Job> Claimable();
  // Runs queued jobs until `awaited` is done (or, for a helper, nullptr,
  // until the pool stops), asleep while there is nothing to do.
  void HelpUntil(const Job* awaited);
  void StartHelpers();
  void LookOn(std::unique_lock<std::mutex>& lock);
  // Takes `job`'s piece, or waits for the thread that took it, helping
  // meanwhile; rethrows its exception.
  void Finish(Job& job);
  static void WaitFor(const Job& job);
  static void Rethrow(Job& job);

  std::atomic<unsigned> threads_;  // lowered when a helper cannot be started
  std::once_flag helpersStarted_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> queue_;  // jobs with pieces to claim, oldest first
  std::atomic<std::uint64_t> posted_ = 0;  // jobs queued so far
  unsigned sleeping_ = 0;
  bool stopping_ = false;
  std::atomic<unsigned> awaiting_ = 0;  // threads waiting in HelpUntil for a task
  std::vector<std::jthread> helpers_;
};

template <class Result>
class ThreadPool::Task {
 public:
  Task() = default;

  // The result: computed here when no thread has begun it; otherwise waited
  // for, this thread taking other work of the pool meanwhile. Rethrows the
  // exception of make(). Once only, and before the pool goes.
  Result Get() {
    pool_->Finish(*job_);
    Result result = std::move(*job_->result);
    job_.reset();
    return result;
  }

 private:
  friend class ThreadPool;
  Task(ThreadPool* pool, std::shared_ptr<Outcome<Result>> job) : pool_(pool), job_(std::move(job)) {}

  ThreadPool* pool_ = nullptr;
  std::shared_ptr<Outcome<Result>> job_;
};

template <class Work>
void ThreadPool::ForEach(std::size_t count, Work&& work) {
  const auto call = [&work](std::size_t piece, unsigned worker) {
    if constexpr (std::is_invocable_v<Work&, std::size_t, unsigned>) {
      work(piece, worker);
    } else {
      work(piece);
    }
  };
  if (threads() == 1 || count <= 1) {
    for (std::size_t piece = 0; piece < count; ++piece) call(piece, 0);
    return;
  }
  Share(std::make_shared<Pieces<decltype(call)>>(count, call));
}

template <class Make>
ThreadPool::Task<std::invoke_result_t<Make&>> ThreadPool::Later(Make make) {
  using Result = std::invoke_result_t<Make&>;
  static_assert(!std::is_void_v<Result> && !std::is_reference_v<Result>, "a task hands back a value");
  auto job = std::make_shared<Made<Result, Make>>(std::move(make));
  if (threads() > 1) Post(job);
  return Task<Result>(this, std::move(job));
}

}  // namespace tritree

#pragma GCC visibility pop
