// The time of the distances between the rows of a simulated protein
// alignment, on each number of threads given:
//   protein_distance_timing TAXA SITES MODEL SHAPE THREADS...
// MODEL by its command-line name (poisson, lg, wag, ...); SHAPE the gamma
// shape, or 0 for equal rates. Each row is one random sequence (residues
// at LG's frequencies) with a share of its sites, from 5% to 40%, drawn
// again, and 2% gaps, so that every pair is measured. Prints one line a
// thread count (see distance_timing.h).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "distance_timing.h"
#include "distances/protein_models.h"
#include "tritree/names.h"
#include "tritree/sequence_distances.h"
#include "tritree/thread_pool.h"

using namespace tritree;

int main(int argc, char** argv) {
  const std::optional<bench::AlignmentShape> words =
      bench::AlignmentShapeOf(argc, argv, 5, "TAXA SITES MODEL SHAPE THREADS...");
  if (!words) return 2;
  const int taxa = words->taxa;
  const std::size_t sites = words->sites;
  const double shape = std::atof(argv[4]);

  std::mt19937_64 random(1);
  const auto& frequencies = LgModel().frequencies;
  std::discrete_distribution<int> residue(frequencies.begin(), frequencies.end());
  const char letters[] = "ARNDCQEGHILKMFPSTWYV";
  std::uniform_real_distribution<double> uniform(0, 1);
  std::string root(sites, 'A');
  for (char& c : root) c = letters[residue(random)];
  std::vector<std::string> names, rows;
  for (int t = 0; t < taxa; ++t) {
    const double changed = 0.05 + 0.35 * uniform(random);
    std::string row = root;
    for (char& c : row) {
      const double u = uniform(random);
      if (u < 0.02)
        c = '-';
      else if (u < 0.02 + changed)
        c = letters[residue(random)];
    }
    names.push_back(std::to_string(t).insert(0, 1, 't'));
    rows.push_back(std::move(row));
  }
  const Alignment alignment(std::move(names), std::move(rows), Alphabet::kProtein);

  SequenceDistanceOptions options;
  options.model = words->model;
  if (shape > 0) options.gammaShape = shape;
  bench::TimeDistances(alignment, options, argv + 5, argc - 5);
  return 0;
}
