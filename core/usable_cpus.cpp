// The CPUs a run may use: its affinity mask, lowered by cgroup CPU quotas.

#include "tritree/usable_cpus.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/cgroup_cpus.h"

namespace tritree {
namespace {

// The cgroup files read here are a line or a few dozen; anything longer
// than this is not one of them.
constexpr std::size_t kLongestFile = 64 * 1024;

// A file's whole text, or nothing when it cannot be read or is too long.
std::optional<std::string> TextOf(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, got);
    if (text.size() > kLongestFile) return std::nullopt;
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

// The parts of `text` between the separators, empty ones included.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find(separator, at);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\n", at);
    if (at == std::string_view::npos) return words;
    const std::size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
}

std::optional<long long> WholeNumber(std::string_view word) {
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// A file that holds one whole number and nothing else.
std::optional<long long> NumberIn(const std::filesystem::path& path) {
  const std::optional<std::string> text = TextOf(path);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> words = Words(*text);
  if (words.size() != 1) return std::nullopt;
  return WholeNumber(words[0]);
}

// The whole CPUs of `quota` microseconds in every `period`, rounded up;
// nothing for a quota or period that is not positive.
std::optional<unsigned> CpusOfQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  const long long cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::min<long long>(cpus, UINT_MAX));
}

// cgroup v2: "max PERIOD" (no quota) or "QUOTA PERIOD".
std::optional<unsigned> QuotaOfV2(const std::filesystem::path& folder) {
  const std::optional<std::string> text = TextOf(folder / "cpu.max");
  if (!text) return std::nullopt;
  const std::vector<std::string_view> words = Words(*text);
  if (words.size() != 2 || words[0] == "max") return std::nullopt;
  const std::optional<long long> quota = WholeNumber(words[0]);
  const std::optional<long long> period = WholeNumber(words[1]);
  if (!quota || !period) return std::nullopt;
  return CpusOfQuota(*quota, *period);
}

// cgroup v1: cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
std::optional<unsigned> QuotaOfV1(const std::filesystem::path& folder) {
  const std::optional<long long> quota = NumberIn(folder / "cpu.cfs_quota_us");
  if (!quota || *quota <= 0) return std::nullopt;
  const std::optional<long long> period = NumberIn(folder / "cpu.cfs_period_us");
  if (!period) return std::nullopt;
  return CpusOfQuota(*quota, *period);
}

void Lower(std::optional<unsigned>& limit, std::optional<unsigned> quota) {
  if (quota) limit = limit ? std::min(*limit, *quota) : *quota;
}

// The smallest quota of the folders of `cgroup` under `mount`, from its
// own up to `mount` itself. A path that leaves the mount (a cgroup outside
// the namespace's root, shown with "..") is not followed.
template <class QuotaOf>
void LowerAlongPath(std::optional<unsigned>& limit, const std::filesystem::path& mount, std::string_view cgroup,
                    QuotaOf quotaOf) {
  const std::vector<std::string_view> parts = Split(cgroup, '/');
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return;
  std::filesystem::path folder = mount;
  Lower(limit, quotaOf(folder));
  for (std::string_view part : parts) {
    if (part.empty() || part == ".") continue;
    folder /= std::filesystem::path(part);
    Lower(limit, quotaOf(folder));
  }
}

// The CPUs of the calling thread's affinity mask, in a set as large as the
// system needs (sched_getaffinity refuses one smaller than the kernel's).
std::optional<unsigned> AffinityCount() {
#if defined(__linux__)
  for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 22); cpus *= 2) {
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus), [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) return std::nullopt;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set.get());
    if (sched_getaffinity(0, size, set.get()) == 0) {
      const int count = CPU_COUNT_S(size, set.get());
      if (count <= 0) return std::nullopt;
      return static_cast<unsigned>(count);
    }
    if (errno != EINVAL) return std::nullopt;
  }
#endif
  return std::nullopt;
}

}  // namespace

std::optional<unsigned> CgroupCpuLimit(std::string_view procCgroup, const std::filesystem::path& root) {
  std::optional<unsigned> limit;
  for (std::string_view line : Split(procCgroup, '\n')) {
    // ID:CONTROLLERS:PATH, the path possibly holding colons of its own.
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (id == "0" && controllers.empty()) {
      LowerAlongPath(limit, root, path, QuotaOfV2);
    } else if (const std::vector<std::string_view> names = Split(controllers, ',');
               std::find(names.begin(), names.end(), "cpu") != names.end()) {
      LowerAlongPath(limit, root / std::filesystem::path(controllers), path, QuotaOfV1);
      if (controllers != "cpu") LowerAlongPath(limit, root / "cpu", path, QuotaOfV1);
    }
  }
  return limit;
}

unsigned UsableCpus() {
  unsigned cpus = 0;
  if (const std::optional<unsigned> affinity = AffinityCount()) {
    cpus = *affinity;
  } else {
    cpus = std::thread::hardware_concurrency();
  }
  if (const std::optional<std::string> cgroup = TextOf("/proc/self/cgroup")) {
    if (const std::optional<unsigned> limit = CgroupCpuLimit(*cgroup, "/sys/fs/cgroup"))
      cpus = cpus == 0 ? *limit : std::min(cpus, *limit);
  }
  return std::max(cpus, 1u);
}

}  // namespace tritree
