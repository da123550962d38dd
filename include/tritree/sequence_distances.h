#pragma once

// Distances between the rows of an alignment under a substitution model,
// with the pairs that cannot be measured left missing; and bootstrap
// replicates of an alignment's columns.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tritree/alignment.h"
#include "tritree/distance_matrix.h"

#pragma GCC visibility push(default)
namespace tritree {

class ThreadPool;

enum class DistanceModel {
  // DNA
  kDnaP,      // the share of differing sites
  kJC69,      // Jukes & Cantor 1969
  kK2P,       // Kimura 1980, two parameters
  kF81,       // Felsenstein 1981
  kF84,       // Felsenstein 1984 (as PHYLIP's dnadist)
  kTN93,      // Tamura & Nei 1993
  kLogDet,    // LogDet / paralinear (Lockhart et al. 1994)
  // protein
  kProteinP,  // the share of differing sites
  kPoisson,   // Poisson correction
  kKimuraProtein,  // Kimura 1983
  kLG,        // maximum likelihood under LG (Le & Gascuel 2008)
  kWAG,       // maximum likelihood under WAG (Whelan & Goldman 2001)
  kJTT,       // maximum likelihood under JTT (Jones et al. 1992)
  kJTTDCMut,  // maximum likelihood under JTT as recomputed by DCMut (Kosiol & Goldman 2005)
};

struct SequenceDistanceOptions {
  DistanceModel model = DistanceModel::kK2P;
  // The shape of a gamma distribution of rates across sites; none for equal
  // rates.
  std::optional<double> gammaShape;
  // A pair with fewer comparable sites (neither a gap nor ambiguous) is
  // missing.
  long minSites = 1;
  // A pair whose distance is undefined under the model (saturated) gets
  // this distance; none to leave it missing.
  std::optional<double> saturatedCap;
  // Whether to give each measured distance's variance too (see
  // SequenceDistances::variances).
  bool variances = false;
  // Threads, the caller's included; the distances are the same for any
  // number. When pool is set, its threads instead, and `threads` is not read.
  unsigned threads = 1;
  ThreadPool* pool = nullptr;
};

struct SequenceDistances {
  DistanceMatrix matrix;  // missing pairs negative
  long pairsTooFewSites = 0;  // left missing: fewer than minSites comparable sites
  long pairsSaturated = 0;    // left missing, or capped with saturatedCap
  // With SequenceDistanceOptions::variances, a triangle over the same rows:
  // each measured (or capped) distance d of L comparable sites has the
  // variance d(1 + d)³/L (at most the largest float), which falls with the
  // sites the pair shares; negative where the distance is missing. Empty
  // otherwise. For BuildOptions::variances.
  SingleTriangularMatrix variances;
};

// The model that the programs and the Python module measure an alignment's
// distances with when none is chosen: K2P for DNA, LG for protein (see
// docs/accuracy.md).
DistanceModel DefaultDistanceModel(Alphabet alphabet);

// The alphabet a model measures.
Alphabet AlphabetOf(DistanceModel model);

// Throws std::invalid_argument for a model of the other alphabet or a gamma
// shape that is not positive.
SequenceDistances ComputeDistances(const Alignment& alignment, const SequenceDistanceOptions& options = {});

// Bootstrap replicate `replicate` (from 0) of an alignment: as many columns
// as it has, drawn with replacement; the same for a seed and replicate on
// any machine and any thread count.
Alignment ResampledColumns(const Alignment& alignment, std::uint64_t seed, long replicate);

}  // namespace tritree
#pragma GCC visibility pop
