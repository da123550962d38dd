// The memory a run may use: the machine's, lowered by cgroup limits.

#include "tritree/usable_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/cgroup_limits.h"

namespace tritree {

std::uint64_t UsableMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  std::uint64_t bytes = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                                  : UINT64_MAX;
  if (const std::optional<std::string> cgroup = TextOf("/proc/self/cgroup")) {
    if (const std::optional<std::uint64_t> limit = CgroupMemoryLimit(*cgroup, "/sys/fs/cgroup"))
      bytes = std::min(bytes, *limit);
  }
  return bytes;
}

long TaxaThatFit(std::uint64_t bytes) {
  // n (n - 1) / 2 distances of 4 bytes: n (n - 1) <= bytes / 2.
  const double half = static_cast<double>(bytes) / 2;
  long n = static_cast<long>(std::floor((1 + std::sqrt(1 + 4 * half)) / 2));
  while (n > 1 && static_cast<double>(n) * static_cast<double>(n - 1) > half) --n;
  while (static_cast<double>(n + 1) * static_cast<double>(n) <= half) ++n;
  return std::max(n, 1L);
}

double MatrixBytes(long taxa) {
  return 2.0 * static_cast<double>(taxa) * static_cast<double>(std::max(taxa - 1, 0L));
}

std::string SizeText(double bytes) {
  char text[32];
  if (bytes < 1e6)
    std::snprintf(text, sizeof text, "%.0f bytes", bytes);
  else
    std::snprintf(text, sizeof text, "%.1f %s", bytes < 1e9 ? bytes / 1e6 : bytes / 1e9, bytes < 1e9 ? "MB" : "GB");
  return text;
}

}  // namespace tritree
