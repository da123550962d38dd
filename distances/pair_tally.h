#pragma once

// What a piece of pairs came to, for either alphabet: each pair's cell in
// the matrix, and how many were left missing or capped and why.

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tritree/sequence_distances.h"

namespace tritree {

struct PairTally {
  long tooFewSites = 0;
  long saturated = 0;

  // The cell of a pair with `sites` comparable sites: missing (-1) below
  // options.minSites (and at none); the distance; or, when there is none
  // (saturated) or it passes single precision, options.saturatedCap or
  // missing. `distance` is asked for only when there are sites enough.
  template <class Distance>
  float Cell(long sites, const SequenceDistanceOptions& options, const Distance& distance) {
    if (sites == 0 || sites < options.minSites) {
      ++tooFewSites;
      return -1;
    }
    const std::optional<double> measured = distance();
    if (measured && *measured <= std::numeric_limits<float>::max()) return static_cast<float>(*measured);
    ++saturated;
    return static_cast<float>(options.saturatedCap.value_or(-1));
  }
};

// The variance of a pair's cell of `sites` comparable sites, d(1 + d)³/L:
// the binomial variance d/L of a short distance's share of differing
// sites, grown with the distance as the corrections of the models grow it
// (the form the alignment benchmark of docs/accuracy.md chose among
// d^a(1 + d)^b/L and the delta-method variances); -1 where the cell is
// missing. A variance beyond single precision, as a distance near
// saturation can have, is the largest float, never infinite.
inline float VarianceOf(float cell, long sites) {
  if (cell < 0) return -1;
  const double d = cell;
  const double grown = (1 + d) * (1 + d) * (1 + d);
  return static_cast<float>(std::min(d * grown / static_cast<double>(sites),
                                     double(std::numeric_limits<float>::max())));
}

// The rows of a triangle for n rows, each row's cells in `rows`; empty
// when not asked for.
inline SingleTriangularMatrix RowsFor(int n, bool wanted, std::vector<float*>& rows) {
  SingleTriangularMatrix triangle;
  rows.assign(wanted ? static_cast<std::size_t>(n) : 0, nullptr);
  if (wanted)
    for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = triangle.NewRow(static_cast<std::size_t>(n - 1 - i)).data();
  return triangle;
}

// The matrix of the cells, and the counts of the pieces' tallies.
inline SequenceDistances MeasuredDistances(const std::vector<std::string>& names, SingleTriangularMatrix triangle,
                                           std::span<const PairTally> tallies,
                                           SingleTriangularMatrix variances) {
  SequenceDistances result;
  result.matrix = DistanceMatrix(names, std::move(triangle));
  result.variances = std::move(variances);
  for (const PairTally& tally : tallies) {
    result.pairsTooFewSites += tally.tooFewSites;
    result.pairsSaturated += tally.saturated;
  }
  return result;
}

}  // namespace tritree
