#pragma once

#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace tritree {

// The bytes of memory this process may use, for a default limit on the
// work it takes on: the machine's physical memory, lowered where a memory
// limit of its own cgroup or of one above it allows less (cgroup v2
// memory.max, cgroup v1 memory.limit_in_bytes). Read again at each call.
std::uint64_t UsableMemory();

// The most taxa whose matrix of single-precision distances (a triangle)
// fits in `bytes`.
long TaxaThatFit(std::uint64_t bytes);

// The bytes of that triangle for `taxa` taxa, the measure of TaxaThatFit.
double MatrixBytes(long taxa);

// A number of bytes in the words of the messages: "480 bytes", "1.6 MB",
// "2.3 GB".
std::string SizeText(double bytes);

}  // namespace tritree
#pragma GCC visibility pop
