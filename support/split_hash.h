#pragma once

// Splits by hashing: each taxon gets a random 128-bit key, a clade the XOR
// of its taxa's keys, so that a tree's clades all come from one pass up
// the tree, and a clade's complement is the XOR of the clade with the
// whole. Two different splits share a hash with a chance of about 2^-128
// per pair; the side's size is compared too.

#include <algorithm>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "tritree/tree.h"

namespace tritree {

struct SplitHash {
  std::uint64_t high = 0, low = 0;

  SplitHash& operator^=(const SplitHash& other) {
    high ^= other.high;
    low ^= other.low;
    return *this;
  }
  friend SplitHash operator^(SplitHash a, const SplitHash& b) { return a ^= b; }
  friend auto operator<=>(const SplitHash&, const SplitHash&) = default;
};

// A split as one of its sides: the hash and size of that side.
struct SplitKey {
  SplitHash hash;
  int size = 0;
  friend auto operator<=>(const SplitKey&, const SplitKey&) = default;
};

// The keys of taxa 0 to count - 1: the same for every run (a fixed seed).
std::vector<SplitHash> TaxonKeys(int count);

// For each node of `tree`, the XOR of the keys of the taxa below it and
// their number, counting only the leaves whose taxon has `present` set
// (and a key): one pass from the last node to the root.
struct CladeHashes {
  std::vector<SplitHash> hash;
  std::vector<int> size;
};
void HashClades(const Tree& tree, std::span<const SplitHash> keys, std::span<const char> present,
                CladeHashes& clades);

// The side of the split {clade, rest} with the smaller key: the same for
// either side given, so that a split and its complement match. `whole` is
// the hash and size of all the taxa counted.
inline SplitKey Canonical(const SplitHash& hash, int size, const SplitKey& whole) {
  const SplitKey side{hash, size}, other{hash ^ whole.hash, whole.size - size};
  return std::min(side, other);
}

}  // namespace tritree
