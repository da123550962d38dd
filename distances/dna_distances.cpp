#include "distances/dna_distances.h"
#include "distances/pair_tally.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/in_pieces.h"
#include "distances/dna_models.h"
#include "distances/dna_pair_counts.h"
#include "distances/packed_dna.h"
#include "tritree/pool_or_own.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

// Pairs are worked out a block of rows against a block of rows: the
// second block's packed rows stay in the cache while each row of the first
// is compared with them.
constexpr int kBlockRows = 32;

}  // namespace

SequenceDistances DnaDistances(const Alignment& alignment, const SequenceDistanceOptions& options) {
  const DistanceModel model = options.model;
  if (!IsDnaModel(model)) throw std::invalid_argument("not a DNA model");
  if (alignment.alphabet() != Alphabet::kDna) throw std::invalid_argument("a DNA model needs a DNA alignment");
  if (options.gammaShape && !(*options.gammaShape > 0)) throw std::invalid_argument("the gamma shape must be positive");
  if (options.gammaShape && !HasDnaGammaForm(model)) throw std::invalid_argument("the model has no gamma form");

  PoolOrOwn threads(options);
  ThreadPool* const pool = threads.Get();

  const int n = alignment.size();
  const PackedDna packed(alignment, pool);
  const BaseFrequencies frequencies = FrequenciesOf(packed.BaseCounts());
  const PairCounter counter;

  // At single precision, as a matrix file gives distances: half the
  // memory, and the tree of an alignment is that of its written matrix.
  std::vector<float*> rows;
  SingleTriangularMatrix triangle = RowsFor(n, true, rows);

  std::vector<float*> varianceRows;
  SingleTriangularMatrix variances = RowsFor(n, options.variances, varianceRows);

  // Every pair of blocks (b, c), b <= c.
  const int blocks = (n + kBlockRows - 1) / kBlockRows;
  std::vector<std::pair<int, int>> blockPairs;
  blockPairs.reserve(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blocks + 1) / 2);
  for (int b = 0; b < blocks; ++b)
    for (int c = b; c < blocks; ++c) blockPairs.emplace_back(b, c);

  std::vector<PairTally> tallies(PiecesOf(pool, blockPairs.size(), 1));
  InPieces(pool, blockPairs.size(), 1, [&](std::size_t piece, std::size_t first, std::size_t last) {
    PairTally& tally = tallies[piece];
    for (std::size_t k = first; k < last; ++k) {
      const auto [b, c] = blockPairs[k];
      const int iEnd = std::min(n, (b + 1) * kBlockRows);
      const int jEnd = std::min(n, (c + 1) * kBlockRows);
      for (int i = b * kBlockRows; i < iEnd; ++i) {
        const PackedWords* x = packed.Row(i);
        for (int j = std::max(i + 1, c * kBlockRows); j < jEnd; ++j) {
          const PackedWords* y = packed.Row(j);
          float& cell = rows[static_cast<std::size_t>(i)][j - i - 1];
          if (model == DistanceModel::kLogDet || model == DistanceModel::kF84) {
            const BasePairCounts counts = counter.BasePairs(x, y, packed.words());
            long sites = 0;
            for (long count : counts) sites += count;
            cell = tally.Cell(sites, options, [&] {
              return model == DistanceModel::kLogDet ? LogDetDistance(counts)
                                                     : F84Distance(counts, frequencies, options.gammaShape);
            });
            if (options.variances) varianceRows[static_cast<std::size_t>(i)][j - i - 1] = VarianceOf(cell, sites);
          } else {
            const SubstitutionCounts counts = counter.Substitutions(x, y, packed.words());
            cell = tally.Cell(counts.sites, options,
                              [&] { return SubstitutionDistance(model, counts, frequencies, options.gammaShape); });
            if (options.variances) varianceRows[static_cast<std::size_t>(i)][j - i - 1] = VarianceOf(cell, counts.sites);
          }
        }
      }
    }
  });

  return MeasuredDistances(alignment.names(), std::move(triangle), tallies, std::move(variances));
}

}  // namespace tritree
