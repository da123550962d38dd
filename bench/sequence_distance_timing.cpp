// The time of the distances between the rows of a simulated DNA alignment,
// on each number of threads given:
//   sequence_distance_timing TAXA SITES MODEL THREADS...
// MODEL by its command-line name (k2p, tn93, ...). Each row is one random
// sequence with a fifth of its sites changed at random and 2% gaps, so
// that every pair is measured. Prints one line a thread count: the
// threads, the seconds (the best of three runs) and a checksum of the
// matrix, which must not change with the threads.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/xoshiro256.h"
#include "distance_timing.h"
#include "tritree/names.h"
#include "tritree/sequence_distances.h"
#include "tritree/thread_pool.h"

using namespace tritree;

int main(int argc, char** argv) {
  const std::optional<bench::AlignmentShape> words = bench::AlignmentShapeOf(argc, argv, 4, "TAXA SITES MODEL THREADS...");
  if (!words) return 2;
  const int taxa = words->taxa;
  const std::size_t sites = words->sites;
  Xoshiro256 draw(1);
  const char bases[] = "ACGT";
  std::string root(sites, 'A');
  for (char& c : root) c = bases[draw.Below(4)];
  std::vector<std::string> names, rows;
  for (int t = 0; t < taxa; ++t) {
    names.push_back(std::to_string(t));
    names.back().insert(0, 1, 't');
    std::string row = root;
    for (char& c : row) {
      const std::uint64_t r = draw.Below(100);
      if (r < 2) c = '-';
      else if (r < 22) c = bases[draw.Below(4)];
    }
    rows.push_back(std::move(row));
  }
  const Alignment alignment(std::move(names), std::move(rows), Alphabet::kDna);
  SequenceDistanceOptions options;
  options.model = words->model;
  bench::TimeDistances(alignment, options, argv + 4, argc - 4);
}
