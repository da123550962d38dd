// The pool's scheduler.
//
// Jobs (the pieces of a ForEach, a task of Later) wait in one queue, oldest
// first, until their last piece is claimed; the newest ForEach is also
// published on its own, so that helpers awake between the jobs of a build
// find it without taking the queue's lock. A helper with nothing to do
// sleeps on a slot of its own and is woken only for work it can take: a
// ForEach wakes one sleeper when no helper is looking for work, and more
// only once it has run for about a wake-up's time with pieces left, up to
// one fewer than its pieces, so that a job whose pieces run out before a
// woken thread could come wakes no more; a task wakes one. A helper that
// has just run a piece looks for the next job for a moment, spinning,
// since a build's next job often follows within microseconds, sooner than
// a sleeper wakes; it sleeps at once when the machine has more threads
// ready to run than CPUs, so that a spinning helper never takes a CPU from
// a thread with work. A thread that waits for a job under way on others
// waits on that job alone.

#include "tritree/thread_pool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/crowding.h"
#include "tritree/usable_cpus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tritree {
namespace {

using Clock = std::chrono::steady_clock;

// How long a helper that has just run a piece looks for the next job.
constexpr auto kLookFor = std::chrono::microseconds(50);
// How long the caller of a ForEach spins for the pieces under way on other
// threads before it sleeps until they end.
constexpr auto kWaitSpinning = std::chrono::microseconds(50);
// How long a job runs, with pieces still to claim, before it wakes a
// sleeper: about what a sleeper takes to wake.
constexpr Clock::rep kWakeAfterTicks =
    std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(30)).count();

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Sleeps while `word` holds `value` (or until a wake-up that finds it so).
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word, int threads) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
}

}  // namespace

struct ThreadPool::Scheduler {
  // Where a helper with nothing to do sleeps, alone, until it is woken for
  // work or for the pool's end. The sleepers are linked through their
  // slots, so that going to sleep and waking never allocate.
  struct alignas(64) Sleeper {
    enum : std::uint32_t { kAsleep = 0, kForWork = 1, kForStop = 2 };
    std::atomic<std::uint32_t> state = kAsleep;
    Sleeper* below = nullptr;  // the one that went to sleep before it (guarded by the lock)

    void Wake(std::uint32_t why) {
      state.store(why, std::memory_order_release);
      FutexWake(state, 1);
    }
    std::uint32_t Sleep() {
      std::uint32_t why;
      while ((why = state.load(std::memory_order_acquire)) == kAsleep) FutexWait(state, kAsleep);
      return why;
    }
  };

  // Pieces of one job, shared with whichever threads join it.
  struct Job {
    Job(std::size_t pieces, unsigned wanted, bool isTask) : count(pieces), helpersWanted(wanted), task(isTask) {}
    virtual ~Job() = default;
    virtual void Do(std::size_t piece, unsigned worker) = 0;
    bool Open(unsigned threads) const {
      return next.load(std::memory_order_relaxed) < count && workers.load(std::memory_order_relaxed) < threads;
    }

    const std::size_t count;
    // The helpers this job can use: one fewer than its pieces, at most the
    // pool's helpers.
    const unsigned helpersWanted;
    const bool task;  // of Later, not a ForEach
    Clock::rep postedAt = 0;  // when it was queued
    alignas(64) std::atomic<std::size_t> next = 0;  // the next piece to claim
    alignas(64) std::atomic<std::size_t> finished = 0;  // pieces done or skipped
    std::atomic<std::uint32_t> done = 0;    // 1 once every piece is finished
    std::atomic<std::uint32_t> callerAsleep = 0;  // the caller of a ForEach sleeps on `done`
    std::atomic<unsigned> workers = 1;      // worker numbers given out; 0 is the caller's
    std::atomic<unsigned> called = 0;       // helpers woken for it, or looking when it came
    std::atomic<std::size_t> failedPiece = static_cast<std::size_t>(-1);  // the lowest that threw
    std::mutex failureLock;
    std::exception_ptr failure;  // that piece's exception
  };
  // The pieces of a ForEach.
  struct Pieces;

  // The newest ForEach, for the helpers between jobs: a shared pointer
  // behind a lock of its own, held only to copy the pointer.
  class Newest {
   public:
    std::shared_ptr<Job> Load() {
      Hold();
      std::shared_ptr<Job> copy = job_;
      held_.store(false, std::memory_order_release);
      return copy;
    }
    // Replaces the job; the old one is let go outside the lock.
    void Store(std::shared_ptr<Job> job) {
      Hold();
      job_.swap(job);
      held_.store(false, std::memory_order_release);
    }
    // Lets go of `job` if it is the one held; outside the lock too.
    void Forget(const Job& job) {
      std::shared_ptr<Job> old;
      Hold();
      if (job_.get() == &job) old.swap(job_);
      held_.store(false, std::memory_order_release);
    }

   private:
    void Hold() {
      for (unsigned spin = 1; held_.exchange(true, std::memory_order_acquire); ++spin) {
        while (held_.load(std::memory_order_relaxed)) {
          Pause();
          if (++spin % 1024 == 0) std::this_thread::yield();  // its holder was stopped
        }
      }
    }
    std::atomic<bool> held_ = false;
    std::shared_ptr<Job> job_;
  };

  explicit Scheduler(unsigned wanted);
  ~Scheduler();

  void StartHelpers();
  void Post(const std::shared_ptr<Job>& job);
  // Claims and runs pieces of `job` until none is left; whether it ran any.
  bool Take(Job& job, unsigned worker);
  // Takes part in a job found open, as its next worker; whether it ran a
  // piece.
  bool Join(Job& job);
  void WakeIfLong(Job& job);
  void Finished(Job& job);
  void Unqueue(const Job& job);
  // A job with a piece to claim: the newest ForEach if it is open, else,
  // when any is queued, the oldest open one of the queue.
  std::shared_ptr<Job> Next();
  std::shared_ptr<Job> OldestOpen();  // with the lock held
  // Wakes up to `count` sleepers for `job`, within its wants; called with
  // `guard` held, wakes them after letting go.
  void WakeFor(Job& job, unsigned count, std::unique_lock<std::mutex>& guard);
  void Help();
  // Spins until a job is posted after `seen` or the look runs out.
  void LookOn(std::uint64_t seen);
  bool Crowded();
  static void WaitFor(Job& job);
  static void Rethrow(Job& job);

  std::atomic<unsigned> threads;  // lowered when a helper cannot be started
  // For a pool with helpers only: one of one thread never asks.
  unsigned usableCpus = 1;
  std::unique_ptr<Crowding> machine;

  std::once_flag helpersStarted;
  std::mutex lock;
  // Guarded by `lock`, changed only under it; the atomics among them are
  // also read without it, as hints.
  std::deque<std::shared_ptr<Job>> queue;  // jobs with pieces to claim, oldest first
  std::atomic<std::size_t> queued = 0;     // its length
  Newest newest;  // the last ForEach posted, until its pieces are claimed
  Sleeper* asleep = nullptr;               // the last to sleep, woken first
  std::atomic<unsigned> sleeping = 0;      // how many
  std::atomic<bool> stopping = false;
  std::atomic<unsigned> looking = 0;       // helpers awake and looking for a job
  std::atomic<std::uint64_t> posted = 0;   // jobs queued so far
  std::vector<std::jthread> helpers;
};

struct ThreadPool::Scheduler::Pieces final : Job {
  Pieces(std::size_t count, unsigned wanted, PieceCall call, void* work)
      : Job(count, wanted, false), call_(call), work_(work) {}
  void Do(std::size_t piece, unsigned worker) override { call_(work_, piece, worker); }
  const PieceCall call_;
  void* const work_;
};

class ThreadPool::Ticket final : public Scheduler::Job {
 public:
  explicit Ticket(std::unique_ptr<Deferred> work) : Job(1, 1, true), work_(std::move(work)) {}
  void Do(std::size_t, unsigned) override { work_->Run(); }

 private:
  std::unique_ptr<Deferred> work_;
};

ThreadPool::Scheduler::Scheduler(unsigned wanted) : threads(std::max(1u, wanted)) {
  if (threads.load() == 1) return;
  usableCpus = UsableCpus();
  machine = std::make_unique<Crowding>();
}

ThreadPool::Scheduler::~Scheduler() {
  Sleeper* sleepers;
  {
    const std::lock_guard guard(lock);
    stopping = true;
    sleepers = std::exchange(asleep, nullptr);
    sleeping = 0;
  }
  // Each link is read before its slot is woken: a woken thread may leave it.
  for (Sleeper* sleeper = sleepers; sleeper;) std::exchange(sleeper, sleeper->below)->Wake(Sleeper::kForStop);
  helpers.clear();  // joins them
}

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
void ThreadPool::Scheduler::StartHelpers() {
  sigset_t sentToProcess, previous;
  sigfillset(&sentToProcess);
  // Those a thread's own fault raises stay with the thread.
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
    sigdelset(&sentToProcess, signal);
  pthread_sigmask(SIG_BLOCK, &sentToProcess, &previous);
  const unsigned wanted = threads.load();
  try {
    helpers.reserve(wanted - 1);
  } catch (const std::exception&) {
  }
  for (unsigned helper = 1; helper < wanted; ++helper) {
    try {
      helpers.emplace_back([this] { Help(); });
    } catch (const std::exception&) {  // a thread refused, or no memory for its handle
      threads.store(static_cast<unsigned>(helpers.size()) + 1, std::memory_order_relaxed);
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ThreadPool::Scheduler::Post(const std::shared_ptr<Job>& job) {
  std::call_once(helpersStarted, [this] { StartHelpers(); });
  job->postedAt = Clock::now().time_since_epoch().count();  // before any other thread can see it
  std::unique_lock guard(lock);
  queue.push_back(job);
  queued.store(queue.size(), std::memory_order_relaxed);
  if (!job->task) newest.Store(job);
  posted.fetch_add(1, std::memory_order_seq_cst);
  // The helpers looking for work will find a ForEach. When none is, one
  // sleeper is woken at once, so that a job of a few long pieces does not
  // wait for its caller's first; more only for a job that lasts
  // (WakeIfLong). A task always wakes one: a helper looking on would
  // rather join the newest ForEach, and a task is long.
  const unsigned wanted = std::min(job->helpersWanted, threads.load(std::memory_order_relaxed) - 1);
  const unsigned covered = job->task ? 0 : std::min(wanted, looking.load(std::memory_order_seq_cst));
  job->called.store(covered, std::memory_order_relaxed);
  if (covered == 0) WakeFor(*job, 1, guard);
}

void ThreadPool::Scheduler::WakeFor(Job& job, unsigned count, std::unique_lock<std::mutex>& guard) {
  const unsigned wanted = job.helpersWanted - std::min(job.helpersWanted, job.called.load(std::memory_order_relaxed));
  count = std::min({count, wanted, sleeping.load(std::memory_order_relaxed)});
  if (count == 0) return;
  Sleeper* const woken = asleep;  // the first `count` of the list
  Sleeper* last = woken;
  for (unsigned k = 1; k < count; ++k) last = last->below;
  asleep = std::exchange(last->below, nullptr);
  sleeping.store(sleeping.load(std::memory_order_relaxed) - count, std::memory_order_relaxed);
  looking.fetch_add(count);  // awake from now on, so that the next job counts them
  job.called.fetch_add(count, std::memory_order_relaxed);
  guard.unlock();
  for (Sleeper* sleeper = woken; sleeper;) std::exchange(sleeper, sleeper->below)->Wake(Sleeper::kForWork);
}

bool ThreadPool::Scheduler::Take(Job& job, unsigned worker) {
  bool ran = false;
  for (;;) {
    WakeIfLong(job);
    const std::size_t piece = job.next.fetch_add(1);
    if (piece >= job.count) return ran;
    // Whoever claims the last piece takes the job off the queue, so that no
    // thread looks at it again.
    if (piece + 1 == job.count) Unqueue(job);
    if (piece < job.failedPiece.load()) {
      ran = true;
      try {
        job.Do(piece, worker);
      } catch (...) {
        const std::lock_guard guard(job.failureLock);
        if (piece < job.failedPiece.load()) {
          job.failure = std::current_exception();
          job.failedPiece = piece;
        }
      }
    }
    if (job.finished.fetch_add(1) + 1 == job.count) Finished(job);
  }
}

void ThreadPool::Scheduler::Finished(Job& job) {
  job.done.store(1, std::memory_order_seq_cst);
  if (job.callerAsleep.load(std::memory_order_seq_cst) != 0) FutexWake(job.done, INT_MAX);
}

// A helper takes part in a job it found open, as the next worker. The
// caller and the helpers make at most threads() workers: a helper that
// comes when the numbers are given out takes no piece.
bool ThreadPool::Scheduler::Join(Job& job) {
  const unsigned worker = job.workers.fetch_add(1);
  if (worker >= threads.load(std::memory_order_relaxed)) return false;
  return Take(job, worker);
}

// A job that still has pieces for others once it has run for a while
// would keep sleepers busy: as many are woken as it has pieces left for
// them, up to its wants. Shorter jobs end before a sleeper could come, and
// wake none.
void ThreadPool::Scheduler::WakeIfLong(Job& job) {
  const unsigned called = job.called.load(std::memory_order_relaxed);
  if (called >= job.helpersWanted || sleeping.load(std::memory_order_relaxed) == 0) return;
  const std::size_t next = job.next.load(std::memory_order_relaxed);
  if (next + 2 > job.count) return;
  if (Clock::now().time_since_epoch().count() - job.postedAt < kWakeAfterTicks) return;
  const std::size_t left = job.count - next - 1;  // beyond the one this thread takes next
  std::unique_lock guard(lock);
  WakeFor(job, static_cast<unsigned>(std::min<std::size_t>(left, job.helpersWanted - called)), guard);
}

void ThreadPool::Scheduler::Unqueue(const Job& job) {
  const std::lock_guard guard(lock);
  const auto place = std::find_if(queue.begin(), queue.end(),
                                  [&job](const std::shared_ptr<Job>& queued) { return queued.get() == &job; });
  if (place != queue.end()) queue.erase(place);
  queued.store(queue.size(), std::memory_order_relaxed);
  // The job goes with its last user, not with the next job posted.
  if (!job.task) newest.Forget(job);
}

std::shared_ptr<ThreadPool::Scheduler::Job> ThreadPool::Scheduler::Next() {
  const unsigned most = threads.load(std::memory_order_relaxed);
  if (std::shared_ptr<Job> job = newest.Load(); job && job->Open(most)) return job;
  if (queued.load(std::memory_order_relaxed) == 0) return nullptr;
  const std::lock_guard guard(lock);
  return OldestOpen();
}

std::shared_ptr<ThreadPool::Scheduler::Job> ThreadPool::Scheduler::OldestOpen() {
  const unsigned most = threads.load(std::memory_order_relaxed);
  for (const std::shared_ptr<Job>& job : queue)
    if (job->Open(most)) return job;
  return nullptr;
}

// A helper's life: jobs while there are any; a look for the next one after
// a job in which it ran a piece; asleep otherwise.
void ThreadPool::Scheduler::Help() {
  Sleeper slot;
  bool ran = false;  // a piece, since the helper last looked on
  for (;;) {
    const std::uint64_t seen = posted.load(std::memory_order_seq_cst);
    if (stopping.load(std::memory_order_relaxed)) return;
    if (const std::shared_ptr<Job> job = Next()) {
      ran = Join(*job) || ran;
      continue;
    }
    if (ran && !Crowded()) {
      ran = false;
      looking.fetch_add(1, std::memory_order_seq_cst);
      LookOn(seen);
      looking.fetch_sub(1, std::memory_order_seq_cst);
      continue;
    }
    ran = false;
    std::unique_lock guard(lock);
    if (stopping.load(std::memory_order_relaxed)) return;
    if (OldestOpen()) continue;
    slot.state.store(Sleeper::kAsleep, std::memory_order_relaxed);
    slot.below = std::exchange(asleep, &slot);
    sleeping.store(sleeping.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    guard.unlock();
    if (slot.Sleep() == Sleeper::kForWork) looking.fetch_sub(1);  // counted awake by its waker
  }
}

void ThreadPool::Scheduler::LookOn(std::uint64_t seen) {
  const auto until = Clock::now() + kLookFor;
  for (unsigned spin = 1; posted.load(std::memory_order_acquire) == seen; ++spin) {
    Pause();
    if (spin % 64 == 0 && (Clock::now() > until || Crowded())) return;
  }
}

// Whether more threads are ready to run than there are CPUs: this pool's
// own beyond the CPUs the process may use, or the machine's (the spinning
// helpers among them).
bool ThreadPool::Scheduler::Crowded() {
  return threads.load(std::memory_order_relaxed) > usableCpus || (machine && machine->Now());
}

// Pieces under way on other threads take microseconds, unless their thread
// has been stopped by the system: a short spin, then asleep.
void ThreadPool::Scheduler::WaitFor(Job& job) {
  if (job.done.load() != 0) return;
  const auto until = Clock::now() + kWaitSpinning;
  for (unsigned spin = 1; job.done.load() == 0; ++spin) {
    Pause();
    if (spin % 64 == 0 && Clock::now() > until) break;
  }
  job.callerAsleep.store(1, std::memory_order_seq_cst);
  while (job.done.load(std::memory_order_seq_cst) == 0) FutexWait(job.done, 0);
}

// The exception leaves the job, so that it ends on the caller's thread
// rather than on whichever helper lets go of the job last.
void ThreadPool::Scheduler::Rethrow(Job& job) {
  if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
}

ThreadPool::ThreadPool(unsigned threads) : scheduler_(std::make_unique<Scheduler>(threads)) {}

ThreadPool::~ThreadPool() = default;

unsigned ThreadPool::threads() const { return scheduler_->threads.load(std::memory_order_relaxed); }

void ThreadPool::Share(std::size_t count, PieceCall call, void* work) {
  Scheduler& scheduler = *scheduler_;
  const unsigned helpers = scheduler.threads.load(std::memory_order_relaxed) - 1;
  const auto wanted = static_cast<unsigned>(std::min<std::size_t>(count - 1, helpers));
  const auto job = std::make_shared<Scheduler::Pieces>(count, wanted, call, work);
  scheduler.Post(job);
  scheduler.Take(*job, 0);
  Scheduler::WaitFor(*job);
  Scheduler::Rethrow(*job);
}

std::shared_ptr<ThreadPool::Ticket> ThreadPool::Post(std::unique_ptr<Deferred> work) {
  auto ticket = std::make_shared<Ticket>(std::move(work));
  if (threads() > 1) scheduler_->Post(ticket);
  return ticket;
}

// The asker of a task under way waits for it and takes no other work: a
// job it took could wait, through other tasks, for one that this thread
// holds lower on its stack, and nothing would then finish it.
void ThreadPool::Finish(Ticket& ticket) {
  scheduler_->Take(ticket, 0);
  Scheduler::WaitFor(ticket);
  Scheduler::Rethrow(ticket);
}

}  // namespace tritree
