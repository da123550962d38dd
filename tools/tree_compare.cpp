#include "tree_compare.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace tritree {
namespace {

using Split = std::vector<std::uint64_t>;

// The non-trivial splits of `tree` over the taxa of `index`, each written
// as the side that leaves out taxon 0.
std::set<Split> Splits(const Tree& tree, const std::map<std::string, int>& index) {
  const int m = static_cast<int>(index.size());
  const std::size_t words = (static_cast<std::size_t>(m) + 63) / 64;
  const auto nodes = static_cast<std::size_t>(tree.size());
  std::vector<Split> below(nodes, Split(words, 0));
  std::vector<int> count(nodes, 0);
  for (int leaf : tree.leaves()) {
    const auto found = index.find(tree.node(leaf).name);
    if (found == index.end()) continue;
    below[static_cast<std::size_t>(leaf)][static_cast<std::size_t>(found->second / 64)] |=
        std::uint64_t{1} << (found->second % 64);
    count[static_cast<std::size_t>(leaf)] = 1;
  }
  std::set<Split> splits;
  // Children come after their parent.
  for (std::size_t v = nodes; v-- > 1;) {
    const auto parent = static_cast<std::size_t>(tree.parent(static_cast<int>(v)));
    for (std::size_t w = 0; w < words; ++w) below[parent][w] |= below[v][w];
    count[parent] += count[v];
    if (count[v] < 2 || count[v] > m - 2) continue;
    Split side = below[v];
    if (side[0] & 1) {
      for (auto& word : side) word = ~word;
      if (m % 64) side.back() &= (std::uint64_t{1} << (m % 64)) - 1;
    }
    splits.insert(std::move(side));
  }
  return splits;
}

std::set<std::string> LeafNames(const Tree& tree) {
  std::set<std::string> names;
  for (int leaf : tree.leaves()) names.insert(tree.node(leaf).name);
  return names;
}

int CountMissingFrom(const std::set<Split>& from, const std::set<Split>& in) {
  return static_cast<int>(std::count_if(from.begin(), from.end(),
                                        [&](const Split& s) { return !in.contains(s); }));
}

}  // namespace

SplitDistance RobinsonFoulds(const Tree& a, const Tree& b) {
  const std::set<std::string> namesA = LeafNames(a), namesB = LeafNames(b);
  std::map<std::string, int> index;
  for (const std::string& name : namesA)
    if (namesB.contains(name)) index.emplace(name, static_cast<int>(index.size()));
  const int m = static_cast<int>(index.size());
  const std::set<Split> splitsA = Splits(a, index), splitsB = Splits(b, index);
  return {CountMissingFrom(splitsA, splitsB) + CountMissingFrom(splitsB, splitsA),
          m > 3 ? 2 * (m - 3) : 0, m};
}

}  // namespace tritree
