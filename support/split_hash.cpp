#include "support/split_hash.h"

namespace tritree {
namespace {

// SplitMix64 (Steele, Lea and Flood 2014): a fast generator whose outputs
// from consecutive states are well mixed.
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::vector<SplitHash> TaxonKeys(int count) {
  std::vector<SplitHash> keys(static_cast<std::size_t>(count));
  std::uint64_t state = 0x7472697472656521ULL;
  for (SplitHash& key : keys) {
    key.high = SplitMix(state);
    key.low = SplitMix(state);
  }
  return keys;
}

void HashClades(const Tree& tree, std::span<const SplitHash> keys, std::span<const char> present,
                CladeHashes& clades) {
  const auto n = static_cast<std::size_t>(tree.size());
  clades.hash.assign(n, SplitHash{});
  clades.size.assign(n, 0);
  // In preorder every child comes after its parent: from the last node
  // back, each node is complete when it is reached.
  for (int v = tree.size() - 1; v >= 0; --v) {
    const auto at = static_cast<std::size_t>(v);
    const int taxon = tree.node(v).taxon;
    if (taxon != Tree::kNone && static_cast<std::size_t>(taxon) < present.size() &&
        present[static_cast<std::size_t>(taxon)]) {
      clades.hash[at] ^= keys[static_cast<std::size_t>(taxon)];
      ++clades.size[at];
    }
    const int parent = tree.parent(v);
    if (parent != Tree::kNone) {
      clades.hash[static_cast<std::size_t>(parent)] ^= clades.hash[at];
      clades.size[static_cast<std::size_t>(parent)] += clades.size[at];
    }
  }
}

}  // namespace tritree
