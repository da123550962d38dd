#include "support/bootstrap_support.h"

#include <algorithm>
#include <limits>

namespace tritree {

BootstrapIndex::BootstrapIndex(const Tree& main) : main_(main) {
  int range = 0;
  for (int leaf : main.leaves()) range = std::max(range, main.node(leaf).taxon + 1);
  keys_ = TaxonKeys(range);
}

void BootstrapIndex::Compare(const Tree& replicate, std::span<double> out) const {
  constexpr double kUnjudged = std::numeric_limits<double>::quiet_NaN();
  std::fill(out.begin(), out.end(), kUnjudged);
  std::vector<char> present(keys_.size(), 0);
  for (int leaf : replicate.leaves()) {
    const int taxon = replicate.node(leaf).taxon;
    if (taxon >= 0 && static_cast<std::size_t>(taxon) < present.size()) present[static_cast<std::size_t>(taxon)] = 1;
  }
  CladeHashes clades;
  HashClades(replicate, keys_, present, clades);
  const SplitKey whole{clades.hash[0], clades.size[0]};
  std::vector<SplitKey> splits;
  splits.reserve(static_cast<std::size_t>(replicate.size()));
  for (int v = 1; v < replicate.size(); ++v) {
    const int size = clades.size[static_cast<std::size_t>(v)];
    if (size < 2 || whole.size - size < 2) continue;
    splits.push_back(Canonical(clades.hash[static_cast<std::size_t>(v)], size, whole));
  }
  std::sort(splits.begin(), splits.end());

  HashClades(main_, keys_, present, clades);
  for (int v = 1; v < main_.size(); ++v) {
    const int size = clades.size[static_cast<std::size_t>(v)];
    if (size < 2 || whole.size - size < 2) continue;
    const SplitKey key = Canonical(clades.hash[static_cast<std::size_t>(v)], size, whole);
    out[static_cast<std::size_t>(v)] = std::binary_search(splits.begin(), splits.end(), key) ? 1.0 : 0.0;
  }
}

}  // namespace tritree
