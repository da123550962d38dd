#pragma once

// The transfer index of the branches of one tree against another (Lemoine
// et al., Nature 2018), for the transfer bootstrap. A branch b of the main
// tree splits the replicate's taxa R into A | R\A; its transfer distance
// to a branch b* = S | R\S of the replicate is the fewest taxa to move to
// turn one split into the other, min(|A xor S|, |R| - |A xor S|), and
// delta(b) is the smallest over every branch of the replicate, leaf
// branches included, so delta(b) <= p - 1 where p = min(|A|, |R\A|). The
// index of b is 1 - delta(b) / (p - 1).
//
// How Compare finds every delta at once. For a set A and each node u of the
// replicate, d(u) = |A xor S_u| (S_u the taxa below u) is |A| + |S_u| -
// 2 |A cap S_u|: adding a taxon x to A adds 1 to every d(u) and takes 2
// off those on the path from x's leaf to the root. Then delta =
// min(min_u d(u), |R| - max_u d(u)) over the nodes u other than the root.
// The replicate's nodes are laid out along a heavy-path decomposition, so
// that any path to the root is a few runs of positions, and a segment tree
// over them keeps the smallest and largest value under additions to runs.
// The main tree is walked heavy path by heavy path, each from its bottom
// up, with A the taxa below the node reached: a node takes its heavy
// child's A and adds the taxa of its other children, so that each taxon is
// added (and later taken away again) once for each heavy path above it,
// O(log n) times. O(n log^3 n) time at worst, memory linear in n, no
// recursion.

#include <span>
#include <vector>

#include "tritree/tree.h"

namespace tritree {

class TransferIndex {
 public:
  // Keeps what Compare needs of `main`, which need not outlive the index.
  explicit TransferIndex(const Tree& main);

  // out[v] for every node v of main (out.size() == main.size()): 1 -
  // delta/(p - 1) for the split below v restricted to the taxa of
  // `replicate` (whose nodes carry main's taxon numbers in Node::taxon, a
  // subset of main's taxa), p the smaller side of that restricted split and
  // delta its transfer distance to the replicate; NaN for the root and
  // wherever p < 2. Throws std::invalid_argument when out has another size
  // or the replicate holds a taxon that main lacks. Const and without
  // shared scratch space: any number of threads may call it at once.
  void Compare(const Tree& replicate, std::span<double> out) const;

  int size() const { return static_cast<int>(end_.size()); }

 private:
  // The main tree, in its own preorder numbering.
  std::vector<int> end_;     // node v's subtree is the nodes [v, end_[v])
  std::vector<int> heavy_;   // the child with the largest subtree, or -1
  std::vector<int> parent_;  // -1 for the root
  std::vector<int> tops_;    // the heads of the heavy paths, children's before their parent's
  // The taxa of the nodes in preorder; the taxa below v are
  // taxa_[firstTaxon_[v] .. firstTaxon_[end_[v]]).
  std::vector<int> taxa_;
  std::vector<int> firstTaxon_;  // main.size() + 1 entries
};

}  // namespace tritree
