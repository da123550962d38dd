#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "methods/triangle/preorder.h"
#include "methods/triangle/smallest.h"

namespace tritree {

// A distance of the taxon being placed counts as known from -1e-6 up.
inline bool KnownToPlace(double d) { return d >= -kTolerance; }

// Bounds for the second insertion phase's pair search, for one taxon x at a
// time. With the tree rooted, the path length between placed taxa a and b
// is depth(a) + depth(b) - 2 depth(lca(a, b)), so the criterion of the pair
// is f(a) + f(b) + 2 depth(lca(a, b)), where f(t) = d(t, x) - depth(t). The
// smallest f in every subtree, found in one pass over the tree, bounds the
// criteria of whole groups of pairs at once: all pairs of a first taxon a,
// and all pairs of a whose b lies in one subtree. Every pass walks the
// tree's preorder along arrays; the tables are indexed by preorder position.
class PairBounds {
 public:
  // What the bounds read of the build, given anew for each taxon x.
  struct View {
    const Preorder* tree;
    const int* rankOf;  // by taxon; 0 while unplaced
    int taxonCount;
    int placedCount;
    double largestDistance;  // of the whole matrix
  };

  // The bounds for x, whose distances to the placed taxa
  // forEachDistance(visit) gives as visit(t, d(t, x)), in taxon order.
  template <class ForEachDistance>
  void Compute(const View& view, ForEachDistance forEachDistance);

  // d(t, x) for a placed taxon t, as the table holds it.
  double DistanceToX(int t) const { return distanceToX_[static_cast<std::size_t>(t)]; }

  // Whether some pair (a, b) with both distances to x known may replace
  // `best`.
  bool AnyMayBeat(double best, int a) const;

  // The taxa b at ranks after `rank`, with d(b, x) known, whose pair (a, b)
  // may replace `best`, in increasing rank, each with a floor of its
  // criterion to test against the best as it falls. `rank` is a's own rank
  // or, when the first partners were offered already, the last of theirs.
  struct Partner {
    int rank;
    double floor;
  };
  const std::vector<Partner>& Partners(int a, int rank, double best);

  // Whether a criterion bounded below by `floor` less the margin may be
  // smaller than `best` by more than the tolerance. Written so that an
  // infinite floor never may, even against an infinite best.
  bool MayBeat(double best, double floor) const;

 private:
  void CollectLeaves(int top, int rank, double best, double fa, double throughParent);
  void SortByRank();
  void MeasureDepths();
  // Keeps d(t, x) and sets f on t's leaf; `largest` keeps the largest
  // known distance's magnitude.
  void ReadDistance(int t, double d, double& largest) {
    distanceToX_[static_cast<std::size_t>(t)] = d;
    if (!KnownToPlace(d)) return;
    const int at = view_.tree->position(t);
    lowestF_[static_cast<std::size_t>(at)] = d - depth_[static_cast<std::size_t>(at)];
    largest = std::max(largest, std::fabs(d));
  }
  void GatherUpward();
  void PassDown();
  double RoundingMargin(double largestDistance) const;

  View view_{};
  // By preorder position.
  std::vector<int> edges_;
  std::vector<double> depth_, absoluteDepth_, lowestF_, fromAbove_;
  // By taxon or rank.
  std::vector<double> distanceToX_, floorByRank_;
  std::vector<bool> isPartner_;
  std::vector<Partner> partners_;
  int mostEdges_ = 0;
  double deepestAbsolute_ = 0;
  double margin_ = 0;
};

// Reads the distances in taxon order, which walks the triangle in order.
template <class ForEachDistance>
void PairBounds::Compute(const View& view, ForEachDistance forEachDistance) {
  view_ = view;
  MeasureDepths();
  distanceToX_.resize(static_cast<std::size_t>(view_.taxonCount) + 1);
  double largest = 0;
  forEachDistance([this, &largest](int t, double d) { ReadDistance(t, d, largest); });
  GatherUpward();
  PassDown();
  margin_ = RoundingMargin(largest);
}

}  // namespace tritree
