#include "support/transfer_support.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace tritree {
namespace {

using Index = std::size_t;

Index At(int i) { return static_cast<Index>(i); }

// Values at positions 0..count-1 under additions to runs of positions,
// with their smallest and largest kept: a segment tree without pushes,
// each inner cell holding what was added to its whole range, so that
// low[c] = min(low[2c], low[2c + 1]) + added[c] (and high likewise) and
// the root's cell is the smallest (largest) value of all.
class RunMinMax {
 public:
  // Positions beyond `count`, and any given kOut, take part in neither.
  static constexpr int kOut = std::numeric_limits<int>::max() / 4;

  // Position i starts at values[i].
  explicit RunMinMax(std::span<const int> values) {
    while (leaves_ < values.size()) leaves_ *= 2;
    low_.assign(2 * leaves_, kOut);
    high_.assign(2 * leaves_, -kOut);
    added_.assign(leaves_, 0);
    for (Index i = 0; i < values.size(); ++i) {
      if (values[i] == kOut) continue;
      low_[leaves_ + i] = values[i];
      high_[leaves_ + i] = values[i];
    }
    for (Index c = leaves_ - 1; c >= 1; --c) Pull(c);
  }

  // Adds `amount` to the positions first..last.
  void Add(Index first, Index last, int amount) {
    Index l = first + leaves_, r = last + leaves_ + 1;
    const Index left = l, right = r - 1;
    while (l < r) {
      if (l & 1) Apply(l++, amount);
      if (r & 1) Apply(--r, amount);
      l >>= 1;
      r >>= 1;
    }
    for (Index c = left >> 1; c >= 1; c >>= 1) Pull(c);
    for (Index c = right >> 1; c >= 1; c >>= 1) Pull(c);
  }

  int Lowest() const { return low_[1]; }
  int Highest() const { return high_[1]; }

 private:
  void Apply(Index c, int amount) {
    low_[c] += amount;
    high_[c] += amount;
    if (c < leaves_) added_[c] += amount;
  }
  void Pull(Index c) {
    low_[c] = std::min(low_[2 * c], low_[2 * c + 1]) + added_[c];
    high_[c] = std::max(high_[2 * c], high_[2 * c + 1]) + added_[c];
  }

  Index leaves_ = 1;
  std::vector<int> low_, high_, added_;
};

// The replicate's nodes along a heavy-path decomposition: each heavy path
// is a run of positions from its head down, the root at position 0. A
// node's path to the root is then the runs from each head above it.
struct HeavyPaths {
  std::vector<int> position;  // by node
  std::vector<int> headAt;    // by position: the position of its path's head
  std::vector<int> aboveAt;   // by position: the position of its head's parent, or -1

  explicit HeavyPaths(const Tree& tree) {
    const int count = tree.size();
    std::vector<int> size(At(count), 1), heavy(At(count), -1);
    for (int v = count - 1; v > 0; --v) size[At(tree.parent(v))] += size[At(v)];
    for (int v = 1; v < count; ++v) {
      int& h = heavy[At(tree.parent(v))];
      if (h == -1 || size[At(v)] > size[At(h)]) h = v;
    }
    position.assign(At(count), -1);
    headAt.assign(At(count), 0);
    aboveAt.assign(At(count), -1);
    int next = 0;
    for (int v = 0; v < count; ++v) {
      if (v > 0 && heavy[At(tree.parent(v))] == v) continue;  // inside a path
      const int head = next;
      const int above = v > 0 ? position[At(tree.parent(v))] : -1;
      for (int w = v; w != -1; w = heavy[At(w)]) {
        position[At(w)] = next;
        headAt[At(next)] = head;
        aboveAt[At(next)] = above;
        ++next;
      }
    }
  }
};

}  // namespace

TransferIndex::TransferIndex(const Tree& main) {
  const int count = main.size();
  end_.resize(At(count));
  heavy_.assign(At(count), -1);
  parent_.resize(At(count));
  std::vector<int> size(At(count), 1);
  for (int v = count - 1; v > 0; --v) size[At(main.parent(v))] += size[At(v)];
  for (int v = 0; v < count; ++v) {
    end_[At(v)] = v + size[At(v)];
    parent_[At(v)] = main.parent(v);
    if (v > 0) {
      int& h = heavy_[At(main.parent(v))];
      if (h == -1 || size[At(v)] > size[At(h)]) h = v;
    }
  }
  // A node heads a heavy path unless it is its parent's heavy child. The
  // heads below a head come after it in preorder: the paths are walked from
  // the last head to the first.
  for (int v = count - 1; v >= 0; --v)
    if (v == 0 || heavy_[At(main.parent(v))] != v) tops_.push_back(v);
  firstTaxon_.resize(At(count) + 1);
  for (int v = 0; v < count; ++v) {
    firstTaxon_[At(v)] = static_cast<int>(taxa_.size());
    if (main.node(v).taxon != Tree::kNone) taxa_.push_back(main.node(v).taxon);
  }
  firstTaxon_[At(count)] = static_cast<int>(taxa_.size());
}

void TransferIndex::Compare(const Tree& replicate, std::span<double> out) const {
  const int count = size();
  if (out.size() != At(count))
    throw std::invalid_argument("TransferIndex: " + std::to_string(out.size()) + " places for the " +
                                std::to_string(count) + " nodes of the main tree");
  std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());

  // The replicate's taxa must be main's: each is then one of taxa_.
  int taxaIn = 0;
  for (int u = 0; u < replicate.size(); ++u)
    if (replicate.node(u).taxon != Tree::kNone) ++taxaIn;
  const HeavyPaths paths(replicate);
  // By main's taxa in preorder: the position of the taxon's node in the
  // replicate, or -1; and how many of them the replicate holds, cumulated.
  std::vector<int> placeOf(taxa_.size());
  std::vector<int> heldBefore(taxa_.size() + 1, 0);
  for (Index i = 0; i < taxa_.size(); ++i) {
    const int u = replicate.LeafOf(taxa_[i]);
    placeOf[i] = u == Tree::kNone ? -1 : paths.position[At(u)];
    heldBefore[i + 1] = heldBefore[i] + (u != Tree::kNone);
  }
  const int held = heldBefore.back();
  if (held != taxaIn) {
    std::vector<int> known(taxa_);
    std::sort(known.begin(), known.end());
    for (int u = 0; u < replicate.size(); ++u) {
      const int taxon = replicate.node(u).taxon;
      if (taxon != Tree::kNone && !std::binary_search(known.begin(), known.end(), taxon))
        throw std::invalid_argument("TransferIndex: the replicate's taxon " + std::to_string(taxon) +
                                    " is not in the main tree");
    }
  }
  const int r = held;
  if (r < 4) return;  // no side of two against two or more

  // d(u) for A empty: |S_u|, by position; the root's takes no part.
  std::vector<int> below(At(replicate.size()), 0);
  for (int u = replicate.size() - 1; u >= 0; --u) {
    if (replicate.node(u).taxon != Tree::kNone) ++below[At(u)];
    if (u > 0) below[At(replicate.parent(u))] += below[At(u)];
  }
  std::vector<int> initial(At(replicate.size()));
  for (int u = 0; u < replicate.size(); ++u) initial[At(paths.position[At(u)])] = below[At(u)];
  initial[0] = RunMinMax::kOut;
  below = {};
  RunMinMax d(initial);
  initial = {};

  // Adds `amount` to d on the path from the position `at` to the root.
  const auto addPath = [&](int at, int amount) {
    for (;;) {
      const int head = paths.headAt[At(at)];
      if (head == 0) {
        if (at > 0) d.Add(1, At(at), amount);
        return;
      }
      d.Add(At(head), At(at), amount);
      at = paths.aboveAt[At(at)];
    }
  };
  // Puts the taxa_[first..last) into A (amount -2) or takes them out (+2).
  const auto addTaxa = [&](int first, int last, int amount) {
    for (int i = first; i < last; ++i)
      if (placeOf[At(i)] >= 0) addPath(placeOf[At(i)], amount);
  };
  const auto heldBelow = [&](int v) {
    return heldBefore[At(firstTaxon_[At(end_[At(v)])])] - heldBefore[At(firstTaxon_[At(v)])];
  };

  for (const int top : tops_) {
    if (heldBelow(top) < 2) continue;  // A stays below two taxa on the whole path
    int v = top;
    while (heavy_[At(v)] != -1) v = heavy_[At(v)];
    // Up the path: each node adds its own taxon and its other children's.
    for (;;) {
      addTaxa(firstTaxon_[At(v)], firstTaxon_[At(v) + 1], -2);
      for (int child = v + 1; child < end_[At(v)]; child = end_[At(child)])
        if (child != heavy_[At(v)]) addTaxa(firstTaxon_[At(child)], firstTaxon_[At(end_[At(child)])], -2);
      const int a = heldBelow(v);
      const int p = std::min(a, r - a);
      if (p >= 2 && v != 0) {
        const int delta = std::min(d.Lowest() + a, r - (d.Highest() + a));
        out[At(v)] = 1.0 - static_cast<double>(delta) / static_cast<double>(p - 1);
      }
      if (v == top) break;
      v = parent_[At(v)];
    }
    if (top != 0) addTaxa(firstTaxon_[At(top)], firstTaxon_[At(end_[At(top)])], 2);
  }
}

}  // namespace tritree
