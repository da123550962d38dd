// Path lengths on a tree, without recursion: the path from a node climbs to
// the root, and every other node hangs off that path at its parent, which
// comes before it in preorder.

#include "tritree/path_lengths.h"

#include <span>
#include <stdexcept>

namespace tritree {
namespace {

// The sum of step(v) over the branches v on the path from `from` to each
// node, by node; onPath is scratch space, left all false.
template <class Value, class Step>
void SumOutward(const Tree& tree, int from, std::vector<Value>& sums, std::vector<bool>& onPath, Step step) {
  const auto size = static_cast<std::size_t>(tree.size());
  sums.resize(size);
  onPath.resize(size, false);
  sums[static_cast<std::size_t>(from)] = Value{};
  onPath[static_cast<std::size_t>(from)] = true;
  for (int v = from; tree.parent(v) != Tree::kNone; v = tree.parent(v)) {
    const auto up = static_cast<std::size_t>(tree.parent(v));
    sums[up] = sums[static_cast<std::size_t>(v)] + step(v);
    onPath[up] = true;
  }
  for (int v = 1; v < tree.size(); ++v) {
    if (onPath[static_cast<std::size_t>(v)]) continue;
    sums[static_cast<std::size_t>(v)] = sums[static_cast<std::size_t>(tree.parent(v))] + step(v);
  }
  for (int v = from; v != Tree::kNone; v = tree.parent(v)) onPath[static_cast<std::size_t>(v)] = false;
}

}  // namespace

void PathLengthsFrom(const Tree& tree, int from, std::vector<double>& lengths) {
  std::vector<bool> onPath;
  SumOutward(tree, from, lengths, onPath, [&tree](int v) { return tree.length(v); });
}

void EdgeCountsFrom(const Tree& tree, int from, std::vector<int>& edges) {
  std::vector<bool> onPath;
  SumOutward(tree, from, edges, onPath, [](int) { return 1; });
}

namespace {

template <class Step>
TriangularMatrix PathLengthsBetweenTaxa(const Tree& tree, int taxa, Step step) {
  std::vector<int> leafOf(static_cast<std::size_t>(taxa));
  for (int t = 0; t < taxa; ++t) {
    leafOf[static_cast<std::size_t>(t)] = tree.LeafOf(t);
    if (leafOf[static_cast<std::size_t>(t)] == Tree::kNone)
      throw std::out_of_range("PathLengths: taxon " + std::to_string(t) + " is not in the tree");
  }
  TriangularMatrix lengths;
  std::vector<double> fromLeaf;
  std::vector<bool> onPath;
  for (int i = 0; i < taxa; ++i) {
    const std::span<double> row = lengths.NewRow(static_cast<std::size_t>(taxa - 1 - i));
    SumOutward(tree, leafOf[static_cast<std::size_t>(i)], fromLeaf, onPath, step);
    for (int j = i + 1; j < taxa; ++j)
      row[static_cast<std::size_t>(j - i - 1)] = fromLeaf[static_cast<std::size_t>(leafOf[static_cast<std::size_t>(j)])];
  }
  return lengths;
}

}  // namespace

TriangularMatrix PathLengths(const Tree& tree, int taxa) {
  return PathLengthsBetweenTaxa(tree, taxa, [&tree](int v) { return tree.length(v); });
}

TriangularMatrix PathLengthsNegativeAsZero(const Tree& tree, int taxa) {
  // The rule of the Newick writer: a NaN stays a NaN.
  return PathLengthsBetweenTaxa(tree, taxa, [&tree](int v) {
    const double length = tree.length(v);
    return length <= 0 ? 0.0 : length;
  });
}

}  // namespace tritree
