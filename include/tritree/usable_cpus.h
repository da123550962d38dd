#pragma once

#pragma GCC visibility push(default)

namespace tritree {

// The number of CPUs this process may run on, for a default number of
// threads: the CPUs of its affinity mask (what `taskset` and `nproc` show,
// any number of them), lowered where a cgroup CPU quota of its own cgroup or
// of one above it allows fewer (cgroup v2 cpu.max, cgroup v1
// cpu.cfs_quota_us over cpu.cfs_period_us, rounded up). A quota that cannot
// be read is not counted; where the affinity mask cannot be read,
// std::thread::hardware_concurrency() stands for it. Always at least 1. The
// mask is the calling thread's, which a thread inherits from the one that
// made it; the files are read again at each call.
unsigned UsableCpus();

}  // namespace tritree
#pragma GCC visibility pop
