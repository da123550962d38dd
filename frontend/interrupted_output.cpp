#include "frontend/interrupted_output.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tritree {
namespace {

// Global because a signal handler receives nothing but the signal: see the
// header. Written only while the handlers cannot run on it (set before
// they are installed, cleared through the flag).
char temporaryPathForHandler[4096];
volatile std::sig_atomic_t pathIsSet = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveAndEnd(int signal) {
  // Only async-signal-safe calls here.
  if (pathIsSet != 0) unlink(temporaryPathForHandler);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void RemoveOnInterrupt(const char* temporaryPath) {
  if (std::strlen(temporaryPath) >= sizeof temporaryPathForHandler) return;
  std::strcpy(temporaryPathForHandler, temporaryPath);
  pathIsSet = 1;
  for (const int signal : kSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action{};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}

void ForgetOnInterrupt() { pathIsSet = 0; }

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tritree
