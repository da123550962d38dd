#pragma once

// The timing loop of the distance benchmarks: the distances of an
// alignment on each number of threads given, the best of three runs, and a
// checksum of the matrix, which must not change with the threads.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tritree/alignment.h"
#include "tritree/names.h"
#include "tritree/sequence_distances.h"
#include "tritree/thread_pool.h"

namespace tritree::bench {

// The words every distance benchmark starts with: TAXA SITES MODEL.
struct AlignmentShape {
  int taxa = 0;
  std::size_t sites = 0;
  DistanceModel model{};
};

// The first three words, once at least `words` are given (else the usage
// line, naming them all), and a model known by its command-line name.
inline std::optional<AlignmentShape> AlignmentShapeOf(int argc, char** argv, int words, const char* usage) {
  if (argc < words + 1) {
    std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
    return std::nullopt;
  }
  const std::optional<DistanceModel> model = ValueNamed(DistanceModelNames(), std::string_view(argv[3]));
  if (!model) {
    std::fprintf(stderr, "unknown model %s\n", argv[3]);
    return std::nullopt;
  }
  return AlignmentShape{std::atoi(argv[1]), std::strtoul(argv[2], nullptr, 10), *model};
}

// One line a thread count of `threadArguments` (argv's words).
inline void TimeDistances(const Alignment& alignment, SequenceDistanceOptions options, char** threadArguments,
                          int count) {
  const int taxa = alignment.size();
  for (int k = 0; k < count; ++k) {
    const unsigned threads = static_cast<unsigned>(std::atoi(threadArguments[k]));
    ThreadPool pool(threads);
    options.pool = &pool;
    double best = 1e300, checksum = 0;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const SequenceDistances distances = ComputeDistances(alignment, options);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      checksum = 0;
      for (int i = 0; i < taxa; ++i)
        for (int j = i + 1; j < taxa; ++j) checksum += distances.matrix(i, j) * double(1 + (i * 31 + j) % 97);
    }
    std::printf("%u threads: %.3f s  checksum %.10g\n", threads, best, checksum);
    std::fflush(stdout);
  }
  options.pool = nullptr;
}

}  // namespace tritree::bench
