#pragma once

#include <csignal>

namespace tritree {

// Removes the temporary file of -o when the run is ended by SIGINT, SIGTERM
// or SIGHUP, then ends the process by the same signal, so that its status
// is the conventional one (128 + signal) and the file it would have
// replaced is left as it was. A signal that is ignored when the program
// starts (as under nohup) stays ignored.
//
// The handler may only touch state that is reachable without arguments, so
// the path lives in one static buffer of the program: a global is the only
// way a signal handler can know which file to remove. The library never
// sees it.
void RemoveOnInterrupt(const char* temporaryPath);

// The temporary file is gone (renamed over its target or removed): a
// signal from now on ends the run without removing anything.
void ForgetOnInterrupt();

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while it lives; one
// that comes meanwhile is delivered when it ends. Held while the temporary
// file is made and its path handed to the handler, so that no signal falls
// between the two; and while the run's threads are started, so that they
// inherit the mask and leave these signals to the thread that set the
// handler up.
class InterruptsHeld {
 public:
  InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
  ~InterruptsHeld();

 private:
  sigset_t previous_;
};

}  // namespace tritree
