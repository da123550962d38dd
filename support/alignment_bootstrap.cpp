// The bootstrap of an alignment. Replicates are made, measured and built a
// wave at a time, as many at once as there are threads (fewer when the
// alignment is large, so that a wave's alignments and matrices stay within
// kWaveBytes), each sharing out its own work on the same pool; their trees
// are added to the support in replicate order.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include "tritree/pool_or_own.h"
#include "tritree/bootstrap.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

constexpr double kWaveBytes = 256.0 * (1 << 20);

// How many replicates a wave holds.
long WaveOf(const Alignment& alignment, const ThreadPool* pool) {
  if (pool == nullptr) return 1;
  const double taxa = alignment.size();
  const double bytes = taxa * static_cast<double>(alignment.sites()) + 2 * taxa * taxa;
  return std::clamp(static_cast<long>(kWaveBytes / std::max(bytes, 1.0)), 1L, static_cast<long>(pool->threads()));
}

}  // namespace

BootstrapResult BootstrapSupport(const Alignment& alignment, const Tree& main, const BootstrapOptions& options) {
  PoolOrOwn threads(options.build);
  ThreadPool* pool = threads.Get();
  BranchSupport support(main, SupportOptions{.metric = options.metric, .threads = 1, .pool = pool});
  SequenceDistanceOptions distanceOptions = options.distances;
  distanceOptions.threads = 1;
  distanceOptions.pool = pool;
  BuildOptions buildOptions = options.build;
  buildOptions.threads = 1;
  buildOptions.pool = pool;
  buildOptions.progress = nullptr;
  const auto replicate = [&](long k) {
    SequenceDistances distances = ComputeDistances(ResampledColumns(alignment, options.seed, k), distanceOptions);
    BuildOptions replicateOptions = buildOptions;
    replicateOptions.variances = distanceOptions.variances ? &distances.variances : nullptr;
    return BuildTree(std::move(distances.matrix), replicateOptions);
  };

  BootstrapResult result;
  const long wave = WaveOf(alignment, pool);
  std::vector<Tree> trees;
  for (long first = 0; first < options.replicates; first += wave) {
    const long count = std::min(wave, options.replicates - first);
    std::vector<ThreadPool::Task<TreeResult>> tasks;
    if (pool != nullptr)
      for (long k = 0; k < count; ++k) tasks.push_back(pool->Later([&replicate, k, first] { return replicate(first + k); }));
    // Every task of the wave is taken before an exception leaves: they
    // refer to this frame.
    std::exception_ptr failure;
    for (long k = 0; k < count; ++k) {
      try {
        TreeResult built = pool != nullptr ? tasks[static_cast<std::size_t>(k)].Get() : replicate(first + k);
        if (failure) continue;
        const long number = first + k + 1;
        if (options.eachReplicate) options.eachReplicate(number, built);
        if (!built.tree) result.failed.push_back(number);
        trees.push_back(built.tree ? std::move(*built.tree) : Tree());
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    support.Add(trees);
    trees.clear();
  }
  result.support = support.Result();
  return result;
}

}  // namespace tritree
