#pragma once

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

}  // namespace tritree
