// The second insertion phase's pair search. It offers the pairs in the same
// order, and with the same comparisons, as a plain double loop over the
// ranks, but only those pairs that can replace the best so far: a pair that
// provably cannot is skipped, which leaves a few pairs per taxon instead of
// one per two placed taxa.
//
// The bound: with the tree rooted, the path length between placed taxa a
// and b is depth(a) + depth(b) - 2 depth(lca(a, b)), so the criterion of the
// pair is f(a) + f(b) + 2 depth(lca(a, b)), where f(t) = d(t, x) - depth(t).
// The smallest f in every subtree, found in one pass over the tree, bounds
// the criteria of whole groups of pairs at once: all pairs of a first taxon
// a (the loop over b is then skipped), and, within that loop, all pairs
// whose b lies in one subtree.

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

class PairBounds {
 public:
  void Compute(int x) {
    const auto nodes = static_cast<std::size_t>(Nsmax) + 1;
    depth_.assign(nodes, 0.0);
    lowestF_.assign(nodes, kInfinity);
    fromAbove_.assign(nodes, kInfinity);
    ListTopDown();
    const double largestDistance = ReadDistancesTo(x);
    for (auto v = topDown_.rbegin(); v != topDown_.rend(); ++v)
      for (int c : Children[*v]) lowestF_[*v] = std::min(lowestF_[*v], lowestF_[c]);
    for (int v : topDown_) PassDown(v);
    margin_ = RoundingMargin(largestDistance);
  }

  // d(t, x) for a placed taxon t, as the table holds it.
  double DistanceToX(int t) const { return distanceToX_[t]; }

  // Whether some pair (a, b) with both distances to x known may replace
  // `best`.
  bool AnyMayBeat(double best, int a) const {
    return MayBeat(best, lowestF_[a] + fromAbove_[a]);
  }

  // The taxa b at ranks after `rank`, with d(b, x) known, whose pair (a, b)
  // may replace `best`, in increasing rank, each with a floor of its
  // criterion to test against the best as it falls. a has that rank.
  struct Partner {
    int rank;
    double floor;
  };
  const std::vector<Partner>& Partners(int a, int rank, double best) {
    partners_.clear();
    const double fa = lowestF_[a];
    for (int from = a, u = tree[a].parent; u > 0; from = u, u = tree[u].parent) {
      if (!MayBeat(best, fa + fromAbove_[from])) break;  // nor can any pair above
      const double throughU = 2 * depth_[u];
      for (int c : Children[u])
        if (c != from) CollectLeaves(c, rank, best, fa, throughU);
    }
    SortByRank();
    return partners_;
  }

  // Whether a criterion bounded below by `floor` less the margin may be
  // smaller than `best` by more than the tolerance. Written so that an
  // infinite floor never may, even against an infinite best.
  bool MayBeat(double best, double floor) const { return best - (floor - margin_) > kTolerance; }

 private:
  // The leaves below `top` (all with their lowest common ancestor with a at
  // top's parent) whose pair with a may beat `best`, skipping every subtree
  // that cannot hold one.
  void CollectLeaves(int top, int rank, double best, double fa, double throughParent) {
    stack_.assign(1, top);
    while (!stack_.empty()) {
      const int v = stack_.back();
      stack_.pop_back();
      const double floor = fa + (throughParent + lowestF_[v]);
      if (!MayBeat(best, floor)) continue;
      if (v <= NbXt) {
        if (rankOf_[v] > rank) partners_.push_back({rankOf_[v], floor});
      } else {
        for (int c : Children[v]) stack_.push_back(c);
      }
    }
  }

  // A few partners are sorted; many, as when nothing has been offered yet,
  // go through a table by rank, in linear time.
  void SortByRank() {
    const auto byRank = [](const Partner& p, const Partner& q) { return p.rank < q.rank; };
    if (partners_.size() < 64) {
      std::sort(partners_.begin(), partners_.end(), byRank);
      return;
    }
    floorByRank_.assign(static_cast<std::size_t>(NbPl) + 1, kInfinity);
    isPartner_.assign(static_cast<std::size_t>(NbPl) + 1, false);
    for (const Partner& p : partners_) floorByRank_[p.rank] = p.floor, isPartner_[p.rank] = true;
    partners_.clear();
    for (int r = 1; r <= NbPl; ++r)
      if (isPartner_[r]) partners_.push_back({r, floorByRank_[r]});
  }

  // Every node of the tree, each before its children; sets depth_ and the
  // figures that size the rounding margin.
  void ListTopDown() {
    const auto nodes = static_cast<std::size_t>(Nsmax) + 1;
    topDown_.clear();
    stack_.assign(1, Nsmax);
    mostEdges_ = 0;
    deepestAbsolute_ = 0;
    edges_.assign(nodes, 0);
    absoluteDepth_.assign(nodes, 0.0);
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

  // Reads the distances from x to the placed taxa, in taxon order, which
  // walks the triangle in order; sets f on their leaves and the ranks.
  // Returns the largest known distance's magnitude.
  double ReadDistancesTo(int x) {
    const auto taxa = static_cast<std::size_t>(NbXt) + 1;
    rankOf_.assign(taxa, 0);
    distanceToX_.assign(taxa, 0.0);
    for (int k = 1; k <= NbPl; ++k) rankOf_[Xt[k].placed] = k;
    double largest = 0;
    constexpr int kAhead = 48;
    for (int t = 1; t <= NbXt; ++t) {
      if (t + kAhead < x) PrefetchDist(t + kAhead, x);
      if (rankOf_[t] == 0) continue;
      const double d = Dist(t, x);
      distanceToX_[t] = d;
      if (!KnownToPlace(d)) continue;
      lowestF_[t] = d - depth_[t];
      largest = std::max(largest, std::fabs(d));
    }
    return largest;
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

  std::vector<int> topDown_, stack_, edges_, rankOf_;
  std::vector<double> depth_, absoluteDepth_, lowestF_, fromAbove_, distanceToX_, floorByRank_;
  std::vector<bool> isPartner_;
  std::vector<Partner> partners_;
  int mostEdges_ = 0;
  double deepestAbsolute_ = 0;
  double margin_ = 0;
};

PairBounds bounds;

}  // namespace

Smallest BestPlacedPair(int x) {
  bounds.Compute(x);
  return SmallestCriterion([](Smallest& s) {
    for (int i = 1; i < NbPl; ++i) {
      const int a = Xt[i].placed;
      const double dax = bounds.DistanceToX(a);
      if (!KnownToPlace(dax) || !bounds.AnyMayBeat(s.value, a)) continue;
      for (const auto& [r, floor] : bounds.Partners(a, i, s.value)) {
        if (!bounds.MayBeat(s.value, floor)) continue;
        const int b = Xt[r].placed;
        s.Offer(dax + bounds.DistanceToX(b) - Dist(a, b), a, b);
      }
    }
  });
}

}  // namespace tritree
