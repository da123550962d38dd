/*
 * Turns a preorder node list into lookup tables: one shared array holding each node's children as
 * a slice, and a map from taxon to node. The constructor checks the list and fills the tables,
 * which the queries then only read.
 */
#include "tritree/tree.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "tritree/path_lengths.h"

namespace tritree {

Tree::Tree(std::vector<Node> nodes) : nodes_(std::move(nodes)) {
  const int count = size();
  std::vector<int> childCount(nodes_.size(), 0);
  int largestTaxon = kNone;
  for (int v = 0; v < count; ++v) {
    const Node& n = node(v);
    // Only node 0 may lack a parent, and a parent must precede its child, which also keeps the
    // childCount index in range.
    if ((v == 0) != (n.parent == kNone) || n.parent >= v || n.parent < kNone)
      throw std::invalid_argument("Tree: node " + std::to_string(v) + " is not in preorder");
    if (v > 0) ++childCount[static_cast<std::size_t>(n.parent)];
    largestTaxon = std::max(largestTaxon, n.taxon);
  }
  // Running sums of the child counts: counts 2, 0, 0 give starts 0, 2, 2, 2, the extra last entry
  // closing the final slice.
  childStart_.assign(nodes_.size() + 1, 0);
  for (int v = 0; v < count; ++v) childStart_[v + 1] = childStart_[v] + childCount[v];
  childList_.resize(nodes_.size() > 0 ? nodes_.size() - 1 : 0);
  // Next free slot per parent, advanced in a copy so that childStart_ keeps the slice starts.
  std::vector<int> next(childStart_.begin(), childStart_.end() - 1);
  leafOfTaxon_.assign(static_cast<std::size_t>(largestTaxon + 1), kNone);
  for (int v = 0; v < count; ++v) {
    const Node& n = node(v);
    if (v > 0) {
      // In preorder, every node's subtree ends where the next child of its
      // parent starts, so a parent's children arrive in order.
      childList_[static_cast<std::size_t>(next[n.parent]++)] = v;
    }
    if (n.taxon == kNone) continue;
    // The sign is tested first because a negative taxon would index out of bounds.
    if (n.taxon < 0 || leafOfTaxon_[static_cast<std::size_t>(n.taxon)] != kNone)
      throw std::invalid_argument("Tree: taxon " + std::to_string(n.taxon) + " is not one leaf");
    leafOfTaxon_[static_cast<std::size_t>(n.taxon)] = v;
  }
  for (int v = 0; v < count; ++v)
    if (childCount[v] == 0) leaves_.push_back(v);
}

std::span<const int> Tree::children(int v) const {
  const auto start = static_cast<std::size_t>(childStart_[v]);
  return {childList_.data() + start, static_cast<std::size_t>(childStart_[v + 1]) - start};
}

int Tree::LeafOf(int taxon) const {
  if (taxon < 0 || taxon >= static_cast<int>(leafOfTaxon_.size())) return kNone;
  return leafOfTaxon_[static_cast<std::size_t>(taxon)];
}

double Tree::PathLength(int taxonA, int taxonB) const {
  const int a = LeafOf(taxonA), b = LeafOf(taxonB);
  if (a == kNone || b == kNone) throw std::out_of_range("Tree: taxon not in the tree");
  // Indexed by node, not taxon, and refilled on each call.
  std::vector<double> fromA;
  PathLengthsFrom(*this, a, fromA);
  return fromA[static_cast<std::size_t>(b)];
}

}  // namespace tritree
