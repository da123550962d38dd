#include "reference/reference_support.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace tritree::reference {
namespace {

using Names = std::set<std::string>;

// The leaf names below each node.
std::vector<Names> NamesBelow(const Tree& tree) {
  std::vector<Names> below(static_cast<std::size_t>(tree.size()));
  for (int v = tree.size() - 1; v >= 0; --v) {
    if (tree.IsLeaf(v)) below[static_cast<std::size_t>(v)].insert(tree.node(v).name);
    for (int child : tree.children(v))
      below[static_cast<std::size_t>(v)].insert(below[static_cast<std::size_t>(child)].begin(),
                                                below[static_cast<std::size_t>(child)].end());
  }
  return below;
}

Names Intersection(const Names& a, const Names& b) {
  Names both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(both, both.end()));
  return both;
}

}  // namespace

namespace {

// A set of taxa as bits, by their number in the main tree.
using Bits = std::vector<std::uint64_t>;

std::size_t Count(const Bits& a) {
  std::size_t count = 0;
  for (std::uint64_t word : a) count += static_cast<std::size_t>(std::popcount(word));
  return count;
}

// The bits of the taxa below each node of `tree`, numbered by `number`
// (names it lacks are left out).
std::vector<Bits> BitsBelow(const Tree& tree, const std::map<std::string, std::size_t>& number) {
  const std::size_t words = (number.size() + 63) / 64;
  std::vector<Bits> below(static_cast<std::size_t>(tree.size()), Bits(words, 0));
  for (int v = tree.size() - 1; v >= 0; --v) {
    Bits& bits = below[static_cast<std::size_t>(v)];
    if (tree.IsLeaf(v)) {
      const auto found = number.find(tree.node(v).name);
      if (found != number.end()) bits[found->second / 64] |= std::uint64_t{1} << (found->second % 64);
    }
    for (int child : tree.children(v))
      for (std::size_t w = 0; w < words; ++w) bits[w] |= below[static_cast<std::size_t>(child)][w];
  }
  return below;
}

}  // namespace

std::vector<double> Support(SupportMetric metric, const Tree& main, std::span<const Tree> replicates) {
  const auto n = static_cast<std::size_t>(main.size());
  std::map<std::string, std::size_t> number;
  for (int leaf : main.leaves()) number.emplace(main.node(leaf).name, number.size());
  const std::vector<Bits> mainBelow = BitsBelow(main, number);
  std::vector<double> sum(n, 0.0);
  std::vector<int> judged(n, 0);
  for (const Tree& replicate : replicates) {
    const std::vector<Bits> below = BitsBelow(replicate, number);
    const Bits& taxa = below[0];
    const std::size_t m = Count(taxa);
    if (m < 4) continue;
    for (std::size_t v = 1; v < n; ++v) {
      Bits side = mainBelow[v];
      for (std::size_t w = 0; w < side.size(); ++w) side[w] &= taxa[w];
      const std::size_t size = Count(side);
      const std::size_t p = std::min(size, m - size);
      if (p < 2) continue;
      // The fewest taxa to move between the split and each of the replicate's.
      std::size_t delta = m;
      for (std::size_t u = 1; u < below.size(); ++u) {
        std::size_t differ = 0;
        for (std::size_t w = 0; w < side.size(); ++w)
          differ += static_cast<std::size_t>(std::popcount(side[w] ^ below[u][w]));
        delta = std::min({delta, differ, m - differ});
      }
      const double value = metric == SupportMetric::kBootstrap
                               ? (delta == 0 ? 1.0 : 0.0)
                               : 1.0 - static_cast<double>(std::min(delta, p - 1)) / static_cast<double>(p - 1);
      sum[v] += value;
      ++judged[v];
    }
  }
  std::vector<double> support(n, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t v = 0; v < n; ++v)
    if (judged[v] > 0) support[v] = sum[v] / judged[v];
  return support;
}

namespace {

// The non-trivial splits of `tree` over `taxa`, as their sides without the
// least name.
std::set<Names> SplitSides(const Tree& tree, const Names& taxa) {
  std::set<Names> sides;
  const std::vector<Names> below = NamesBelow(tree);
  for (std::size_t v = 1; v < below.size(); ++v) {
    Names side = Intersection(below[v], taxa);
    if (side.size() < 2 || taxa.size() - side.size() < 2) continue;
    if (side.count(*taxa.begin())) {
      Names other;
      std::set_difference(taxa.begin(), taxa.end(), side.begin(), side.end(), std::inserter(other, other.end()));
      side = other;
    }
    sides.insert(side);
  }
  return sides;
}

}  // namespace

std::vector<Split> MajoritySplits(std::span<const Tree> trees) {
  std::vector<const Tree*> counted;
  for (const Tree& tree : trees)
    if (tree.leaves().size() >= 4) counted.push_back(&tree);
  if (counted.empty()) return {};
  Names taxa = NamesBelow(*counted[0])[0];
  for (const Tree* tree : counted) taxa = Intersection(taxa, NamesBelow(*tree)[0]);
  std::map<Names, int> holders;
  for (const Tree* tree : counted)
    for (const Names& side : SplitSides(*tree, taxa)) ++holders[side];
  std::vector<Split> splits;
  for (const auto& [side, count] : holders)
    if (2 * count > static_cast<int>(counted.size()))
      splits.push_back({{side.begin(), side.end()}, static_cast<double>(count) / counted.size()});
  std::sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) { return a.side < b.side; });
  return splits;
}

std::vector<Split> SplitsOf(const Tree& tree) {
  const std::vector<Names> below = NamesBelow(tree);
  const Names& taxa = below[0];
  std::vector<Split> splits;
  for (std::size_t v = 1; v < below.size(); ++v) {
    Names side = below[v];
    if (side.size() < 2 || taxa.size() - side.size() < 2) continue;
    if (side.count(*taxa.begin())) {
      Names other;
      std::set_difference(taxa.begin(), taxa.end(), side.begin(), side.end(), std::inserter(other, other.end()));
      side = other;
    }
    const std::string& label = tree.node(static_cast<int>(v)).name;
    splits.push_back({{side.begin(), side.end()}, label.empty() ? 0.0 : std::stod(label)});
  }
  std::sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) { return a.side < b.side; });
  splits.erase(std::unique(splits.begin(), splits.end(),
                           [](const Split& a, const Split& b) { return a.side == b.side; }),
               splits.end());
  return splits;
}

}  // namespace tritree::reference
