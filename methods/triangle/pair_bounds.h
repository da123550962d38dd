#pragma once

#include <vector>

namespace tritree {

class TriangleBuild;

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
  explicit PairBounds(TriangleBuild& build) : build_(build) {}

  void Compute(int x);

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
  double ReadDistancesTo(int x);
  void GatherUpward();
  void PassDown();
  double RoundingMargin(double largestDistance) const;

  TriangleBuild& build_;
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

}  // namespace tritree
