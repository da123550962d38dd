#pragma once

// Deterministic distance matrices of several kinds, generated row by row so
// that matrices of tens of thousands of taxa need only O(n) memory. Every
// value is rounded to single precision, as the program reads it; a missing
// distance is -1. Shared by the benchmark generator and the tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tritree::bench {

enum class Kind {
  kExact,          // a tree metric, every edge 1/64 to 8/64: exact in six decimals
  kTree,           // a tree metric with 2% symmetric noise
  kRandomMissing,  // kTree with 10% of the distances missing
  kBlockMissing,   // kTree whose taxa, but for 5%, form 4 groups knowing only their own
  kTies,           // small whole numbers 1 to 3, most of them tied
  kAllEqual,       // every distance 1
  kNearTies,       // 1 plus 0 to 8 units of 2^-22 (sums straddle the 1e-6
                   // tolerance), 10% missing
  kZeros,          // a tree metric with half its edges of length 0
  kFallback,       // odd and even taxa, distance 0 within each: no triple qualifies
  kAsymmetric,     // kTree with independent noise in each triangle
  kNonMetric,      // uniform random distances from 0.1 to 10
  kGroups,         // three groups, 0 within each, 1 between the first and
                   // second and between the second and third, 10 between
                   // the first and third: no triple qualifies
  kGroupNoise,     // 4 groups, distance 0 within each, a tree metric with
                   // 2% noise between them
  kGroupTies,      // 24 groups, distance 0 within each and small whole
                   // numbers 1 to 3 between them
  kGroupBlocks,    // kGroups whose first and third group know only the
                   // second and themselves
  kIdentical,      // every distance 0: n identical taxa
  kTwins,          // groups of 2 identical taxa (distance 0 within, the
                   // same distances to every other taxon), between the
                   // groups a tree metric with 2% noise drawn per pair of groups
  kDuplicates8,    // the same with groups of 8
  kDuplicates64,   // the same with groups of 64
  kHalfDuplicates, // the same with half the taxa in groups of 1 to 50 and
                   // the other half alone, in a random order
  kTwoValues,      // each distance 1 or 2 at random
};

// The kind's name on the command line, and back.
std::string_view KindName(Kind kind);
bool KindFromName(std::string_view name, Kind& kind);
std::vector<Kind> AllKinds();

class MatrixGenerator {
 public:
  MatrixGenerator(int n, Kind kind, std::uint64_t seed);

  int size() const { return n_; }

  // The n entries of record i (0-based), diagonal included.
  void Row(int i, std::vector<double>& row) const;

  // The whole matrix, row by row.
  std::vector<std::vector<double>> Square() const;

 private:
  void TreeDistances(int i, std::vector<double>& row) const;
  double Uniform(std::uint64_t salt, int i, int j) const;  // in [0, 1), from the seed
  double Noisy(double d, int i, int j) const;
  bool Missing(int i, int j) const;
  int Group(int i) const;
  void AssignDuplicates();
  double BetweenThreeGroups(int gi, int gj) const;

  int n_;
  Kind kind_;
  std::uint64_t seed_;
  int leaves_;  // of the tree of the tree-based kinds
  // The tree of the tree-based kinds: node t < n is leaf t.
  std::vector<int> parent_;
  std::vector<double> length_;
  std::vector<std::vector<int>> neighbours_;
  // The kinds of identical groups: each taxon's group, a leaf of the tree.
  std::vector<int> duplicateGroup_;
};

}  // namespace tritree::bench
