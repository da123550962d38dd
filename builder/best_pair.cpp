// The second insertion phase's pair search. It examines the pairs in the
// same order and with the same comparisons as a plain double loop over the
// ranks, but skips the whole inner loop of every first taxon whose pairs
// provably cannot beat the best criterion found so far; that leaves a
// handful of inner loops per taxon instead of one per placed taxon.
//
// The bound: with the tree rooted, the path length between placed taxa a
// and b is depth(a) + depth(b) - 2 depth(lca(a, b)), so the criterion of the
// pair is f(a) + f(b) + 2 depth(lca(a, b)), where f(t) = d(t, x) - depth(t).
// For each a, the smallest value over all its partners b follows from the
// smallest f in every subtree, in one pass over the tree.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "smallest.h"
#include "state.h"

namespace tritree {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A distance of the taxon being placed counts as known from -1e-6 up.
bool KnownToPlace(double d) { return d >= -kTolerance; }

// For every placed taxon a, a value that no criterion of a pair (a, b) with
// both distances to x known falls below.
class PairBounds {
 public:
  void Compute(int x) {
    const auto nodes = static_cast<std::size_t>(Nsmax) + 1;
    depth_.assign(nodes, 0.0);
    lowestF_.assign(nodes, kInfinity);
    fromAbove_.assign(nodes, kInfinity);
    ListTopDown();
    double largestDistance = 0;
    for (int v : topDown_) {
      if (v > NbXt) continue;
      const double d = Dist(v, x);
      if (!KnownToPlace(d)) continue;
      lowestF_[v] = d - depth_[v];
      largestDistance = std::max(largestDistance, std::fabs(d));
    }
    for (auto v = topDown_.rbegin(); v != topDown_.rend(); ++v)
      for (int c : Children[*v]) lowestF_[*v] = std::min(lowestF_[*v], lowestF_[c]);
    for (int v : topDown_) PassDown(v);
    margin_ = RoundingMargin(largestDistance);
  }

  // Below every criterion of a pair (a, b), whatever b.
  double Floor(int a) const { return (lowestF_[a] + fromAbove_[a]) - margin_; }

 private:
  // Every node of the tree, each before its children; sets depth_ and the
  // figures that size the rounding margin.
  void ListTopDown() {
    topDown_.clear();
    stack_.assign(1, Nsmax);
    mostEdges_ = 0;
    deepestAbsolute_ = 0;
    edges_.assign(static_cast<std::size_t>(Nsmax) + 1, 0);
    absoluteDepth_.assign(static_cast<std::size_t>(Nsmax) + 1, 0.0);
    while (!stack_.empty()) {
      const int v = stack_.back();
      stack_.pop_back();
      topDown_.push_back(v);
      mostEdges_ = std::max(mostEdges_, edges_[v]);
      deepestAbsolute_ = std::max(deepestAbsolute_, absoluteDepth_[v]);
      const ChildList& children = Children[v];
      for (int k = 0; k < children.count; ++k) {
        const int c = children.node[k];
        depth_[c] = depth_[v] + children.length[k];
        edges_[c] = edges_[v] + 1;
        absoluteDepth_[c] = absoluteDepth_[v] + std::fabs(children.length[k]);
        stack_.push_back(c);
      }
    }
  }

  // fromAbove_ of each child of v: the smallest f(b) + 2 depth(lca) over
  // the leaves b outside the child's subtree.
  void PassDown(int v) {
    const ChildList& children = Children[v];
    for (int c : children) {
      double others = kInfinity;
      for (int o : children)
        if (o != c) others = std::min(others, lowestF_[o]);
      fromAbove_[c] = std::min(fromAbove_[v], 2 * depth_[v] + others);
    }
  }

  // The stored distance between two placed taxa is their path length summed
  // when the later of them was placed, since altered by the rounding of
  // later splits; depths are sums again, and f, the bounds and the criteria
  // add a few roundings of their own. Each of these, at most a few per edge
  // of the longest root path, is below one unit in the last place of the
  // largest magnitude involved; the margin counts them generously.
  double RoundingMargin(double largestDistance) const {
    const double magnitude = 4 * deepestAbsolute_ + largestDistance + std::fabs(Dmax);
    return 32.0 * (mostEdges_ + 4) * DBL_EPSILON * magnitude;
  }

  std::vector<int> topDown_, stack_, edges_;
  std::vector<double> depth_, absoluteDepth_, lowestF_, fromAbove_;
  int mostEdges_ = 0;
  double deepestAbsolute_ = 0;
  double margin_ = 0;
};

PairBounds bounds;

}  // namespace

Smallest BestPlacedPair(int x) {
  bounds.Compute(x);
  return SmallestCriterion([x](Smallest& s) {
    for (int i = 1; i < NbPl; ++i) {
      const int a = Xt[i].placed;
      const double dax = Dist(a, x);
      if (!KnownToPlace(dax)) continue;
      // Written so that an infinite best with no partner at all also skips.
      if (!(s.value - bounds.Floor(a) > kTolerance)) continue;
      for (int r = i + 1; r <= NbPl; ++r) {
        const int b = Xt[r].placed;
        const double dbx = Dist(b, x);
        if (!KnownToPlace(dbx)) continue;
        s.Offer(dax + dbx - Dist(a, b), a, b);
      }
    }
  });
}

}  // namespace tritree
