#include "distances/protein_distances.h"
#include "distances/pair_tally.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/in_pieces.h"
#include "distances/amino_acid_codes.h"
#include "distances/discrete_gamma.h"
#include "distances/likelihood_distance.h"
#include "distances/replacement_model.h"
#include "tritree/pool_or_own.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

constexpr int kGammaCategories = 4;

const ProteinModelData* ModelData(DistanceModel model) {
  switch (model) {
    case DistanceModel::kLG: return &LgModel();
    case DistanceModel::kWAG: return &WagModel();
    case DistanceModel::kJTT: return &JttModel();
    case DistanceModel::kJTTDCMut: return &JttDcmutModel();
    default: return nullptr;
  }
}

// The rows as states, one byte a site, row after row.
std::vector<std::uint8_t> States(const Alignment& alignment, ThreadPool* pool) {
  const std::size_t sites = alignment.sites();
  std::vector<std::uint8_t> states(static_cast<std::size_t>(alignment.size()) * sites);
  InPieces(pool, static_cast<std::size_t>(alignment.size()), 64, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t row = first; row < last; ++row) {
      const std::string_view text = alignment.row(static_cast<int>(row));
      std::uint8_t* out = states.data() + row * sites;
      for (std::size_t site = 0; site < sites; ++site) out[site] = kAminoAcidOf[static_cast<unsigned char>(text[site])];
    }
  });
  return states;
}

// The sites both rows have an amino acid at, and how many of them differ.
struct Compared {
  long sites = 0;
  long differing = 0;
};

Compared Compare(const std::uint8_t* x, const std::uint8_t* y, std::size_t sites) {
  Compared compared;
  // In blocks whose counts fit in 16 bits, so that the loop runs on vectors.
  for (std::size_t start = 0; start < sites; start += 0x7fff) {
    const std::size_t end = std::min(sites, start + 0x7fff);
    std::uint16_t both = 0, differ = 0;
    for (std::size_t s = start; s < end; ++s) {
      const auto given = static_cast<std::uint16_t>((x[s] < kNoAminoAcid) & (y[s] < kNoAminoAcid));
      both = static_cast<std::uint16_t>(both + given);
      differ = static_cast<std::uint16_t>(differ + (given & static_cast<std::uint16_t>(x[s] != y[s])));
    }
    compared.sites += both;
    compared.differing += differ;
  }
  return compared;
}

// The counts of each pair of states, the sites without two amino acids
// counted apart (in row or column 20) and dropped.
void CountPairs(const std::uint8_t* x, const std::uint8_t* y, std::size_t sites, StatePairCounts& counts,
                Compared& compared) {
  std::array<std::uint32_t, (kAminoAcids + 1) * (kAminoAcids + 1)> all{};
  for (std::size_t s = 0; s < sites; ++s) ++all[x[s] * (kAminoAcids + 1) + y[s]];
  compared = {};
  for (int a = 0; a < kAminoAcids; ++a)
    for (int b = 0; b < kAminoAcids; ++b) {
      const std::uint32_t count = all[a * (kAminoAcids + 1) + b];
      counts[a * kAminoAcids + b] = count;
      compared.sites += count;
      if (a != b) compared.differing += count;
    }
}

// The distance from the share of differing sites, none when saturated.
std::optional<double> Corrected(DistanceModel model, std::optional<double> shape, double p) {
  switch (model) {
    case DistanceModel::kProteinP: return p;
    case DistanceModel::kPoisson:
      if (p >= 1) return std::nullopt;
      return shape ? *shape * (std::pow(1 - p, -1 / *shape) - 1) : -std::log(1 - p);
    case DistanceModel::kKimuraProtein: {
      const double x = 1 - p - 0.2 * p * p;
      if (x <= 0) return std::nullopt;
      return -std::log(x);
    }
    default: return std::nullopt;
  }
}

// The pair (i, j), i < j, of the index k in the order (0, 1), (0, 2), ...,
// (0, n - 1), (1, 2), ...
struct PairAt {
  int i;
  int j;
};
PairAt PairOf(std::size_t k, const std::vector<std::size_t>& rowStarts) {
  const auto row = std::upper_bound(rowStarts.begin(), rowStarts.end(), k) - rowStarts.begin() - 1;
  return {static_cast<int>(row),
          static_cast<int>(row + 1 + static_cast<std::ptrdiff_t>(k - rowStarts[static_cast<std::size_t>(row)]))};
}

}  // namespace

bool IsProteinModel(DistanceModel model) {
  switch (model) {
    case DistanceModel::kProteinP:
    case DistanceModel::kPoisson:
    case DistanceModel::kKimuraProtein:
    case DistanceModel::kLG:
    case DistanceModel::kWAG:
    case DistanceModel::kJTT:
    case DistanceModel::kJTTDCMut: return true;
    default: return false;
  }
}

SequenceDistances ProteinDistances(const Alignment& alignment, const SequenceDistanceOptions& options) {
  if (!IsProteinModel(options.model)) throw std::invalid_argument("not a protein model");
  if (alignment.alphabet() != Alphabet::kProtein)
    throw std::invalid_argument("a protein model needs a protein alignment");
  if (options.gammaShape && !(*options.gammaShape > 0)) throw std::invalid_argument("the gamma shape must be positive");
  if (options.gammaShape &&
      (options.model == DistanceModel::kProteinP || options.model == DistanceModel::kKimuraProtein))
    throw std::invalid_argument("the model has no gamma form");

  PoolOrOwn threads(options);
  ThreadPool* const pool = threads.Get();

  const int n = alignment.size();
  const std::size_t sites = alignment.sites();
  const std::vector<std::uint8_t> states = States(alignment, pool);

  std::optional<LikelihoodDistance> likelihood;
  if (const ProteinModelData* data = ModelData(options.model)) {
    const std::vector<double> rates =
        options.gammaShape ? DiscreteGammaRates(*options.gammaShape, kGammaCategories) : std::vector<double>{1.0};
    likelihood.emplace(ReplacementModel(*data), rates);
  }

  // At single precision, as a matrix file gives distances: half the
  // memory, and the tree of an alignment is that of its written matrix.
  SingleTriangularMatrix triangle;
  std::vector<float*> rows(static_cast<std::size_t>(n));
  std::vector<std::size_t> rowStarts(static_cast<std::size_t>(std::max(n, 1)));
  std::size_t pairs = 0;
  for (int i = 0; i < n; ++i) {
    rows[static_cast<std::size_t>(i)] = triangle.NewRow(static_cast<std::size_t>(n - 1 - i)).data();
    rowStarts[static_cast<std::size_t>(i)] = pairs;
    pairs += static_cast<std::size_t>(n - 1 - i);
  }

  std::vector<float*> varianceRows;
  SingleTriangularMatrix variances = RowsFor(n, options.variances, varianceRows);

  // A piece of pairs is some milliseconds of work.
  const std::size_t perPair = std::max<std::size_t>(sites, 1) * (likelihood ? 4 : 1) + (likelihood ? 20000 : 0);
  const std::size_t pieceSize = std::max<std::size_t>(1, (std::size_t{1} << 22) / perPair);
  std::vector<PairTally> tallies(PiecesOf(pool, pairs, pieceSize));
  InPieces(pool, pairs, pieceSize, [&](std::size_t piece, std::size_t first, std::size_t last) {
    PairTally& tally = tallies[piece];
    StatePairCounts counts;
    std::optional<LikelihoodDistance::Scratch> scratch;
    if (likelihood) scratch.emplace();
    PairAt pair = PairOf(first, rowStarts);
    for (std::size_t k = first; k < last; ++k) {
      const std::uint8_t* x = states.data() + static_cast<std::size_t>(pair.i) * sites;
      const std::uint8_t* y = states.data() + static_cast<std::size_t>(pair.j) * sites;
      Compared compared;
      if (likelihood)
        CountPairs(x, y, sites, counts, compared);
      else
        compared = Compare(x, y, sites);
      const float cell = tally.Cell(compared.sites, options, [&] {
        return likelihood ? (*likelihood)(counts, *scratch)
                          : Corrected(options.model, options.gammaShape,
                                      double(compared.differing) / double(compared.sites));
      });
      rows[static_cast<std::size_t>(pair.i)][pair.j - pair.i - 1] = cell;
      if (options.variances)
        varianceRows[static_cast<std::size_t>(pair.i)][pair.j - pair.i - 1] = VarianceOf(cell, compared.sites);
      if (++pair.j == n) {
        ++pair.i;
        pair.j = pair.i + 1;
      }
    }
  });

  return MeasuredDistances(alignment.names(), std::move(triangle), tallies, std::move(variances));
}

}  // namespace tritree
