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

// The tree is laid out in preorder for the passes below, so that each is a
// walk along arrays; position 0 is the root, and every subtree fills the
// positions from its own to its own plus its size.
class PairBounds {
 public:
  void Compute(int x) {
    ListPreorder();
    const double largestDistance = ReadDistancesTo(x);
    GatherUpward();
    PassDown();
    margin_ = RoundingMargin(largestDistance);
  }

  // d(t, x) for a placed taxon t, as the table holds it.
  double DistanceToX(int t) const { return distanceToX_[t]; }

  // Whether some pair (a, b) with both distances to x known may replace
  // `best`.
  bool AnyMayBeat(double best, int a) const {
    const int at = position_[a];
    return MayBeat(best, lowestF_[at] + fromAbove_[at]);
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
    const int at = position_[a];
    const double fa = lowestF_[at];
    for (int from = at, u = parent_[at]; u >= 0; from = u, u = parent_[u]) {
      if (!MayBeat(best, fa + fromAbove_[from])) break;  // nor can any pair above
      const double throughU = 2 * depth_[u];
      for (int c = u + 1; c < u + size_[u]; c += size_[c])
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
  // The leaves of the subtree at position `top` (all with their lowest
  // common ancestor with a at top's parent) whose pair with a may beat
  // `best`, skipping every subtree that cannot hold one.
  void CollectLeaves(int top, int rank, double best, double fa, double throughParent) {
    for (int p = top; p < top + size_[top];) {
      const double floor = fa + (throughParent + lowestF_[p]);
      if (!MayBeat(best, floor)) {
        p += size_[p];
        continue;
      }
      const int v = node_[p];
      if (v <= NbXt && rankOf_[v] > rank) partners_.push_back({rankOf_[v], floor});
      ++p;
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

  // The preorder from the root, with each position's parent and depth, and
  // the figures that size the rounding margin.
  void ListPreorder() {
    node_.clear();
    parent_.clear();
    depth_.clear();
    position_.assign(static_cast<std::size_t>(Nsmax) + 1, -1);
    mostEdges_ = 0;
    deepestAbsolute_ = 0;
    pending_.assign(1, {Nsmax, -1, 0.0});
    std::vector<int> edges;
    std::vector<double> absoluteDepth;
    while (!pending_.empty()) {
      const auto [v, parent, length] = pending_.back();
      pending_.pop_back();
      const int at = static_cast<int>(node_.size());
      position_[v] = at;
      node_.push_back(v);
      parent_.push_back(parent);
      const bool root = parent < 0;
      depth_.push_back(root ? 0.0 : depth_[parent] + length);
      edges.push_back(root ? 0 : edges[parent] + 1);
      absoluteDepth.push_back(root ? 0.0 : absoluteDepth[parent] + std::fabs(length));
      mostEdges_ = std::max(mostEdges_, edges.back());
      deepestAbsolute_ = std::max(deepestAbsolute_, absoluteDepth.back());
      const ChildList& children = Children[v];
      for (int k = 0; k < children.count; ++k) pending_.push_back({children.node[k], at, children.length[k]});
    }
  }

  // Reads the distances from x to the placed taxa, in taxon order, which
  // walks the triangle in order; sets f on their leaves and the ranks.
  // Returns the largest known distance's magnitude.
  double ReadDistancesTo(int x) {
    const auto taxa = static_cast<std::size_t>(NbXt) + 1;
    rankOf_.assign(taxa, 0);
    distanceToX_.assign(taxa, 0.0);
    lowestF_.assign(node_.size(), kInfinity);
    for (int k = 1; k <= NbPl; ++k) rankOf_[Xt[k].placed] = k;
    double largest = 0;
    constexpr int kAhead = 48;
    for (int t = 1; t <= NbXt; ++t) {
      if (t + kAhead < x) PrefetchDist(t + kAhead, x);
      if (rankOf_[t] == 0) continue;
      const double d = Dist(t, x);
      distanceToX_[t] = d;
      if (!KnownToPlace(d)) continue;
      lowestF_[position_[t]] = d - depth_[position_[t]];
      largest = std::max(largest, std::fabs(d));
    }
    return largest;
  }

  // Subtree sizes and the smallest f of every subtree; for every internal
  // node, also its two smallest among its children's, and which child has
  // the smallest.
  void GatherUpward() {
    const std::size_t count = node_.size();
    size_.assign(count, 1);
    smallestChild_.assign(count, -1);
    childLowest_.assign(count, kInfinity);
    childSecond_.assign(count, kInfinity);
    for (auto p = static_cast<int>(count) - 1; p > 0; --p) {
      const int q = parent_[p];
      size_[q] += size_[p];
      const double f = lowestF_[p];
      if (f < childLowest_[q] || smallestChild_[q] < 0) {
        childSecond_[q] = childLowest_[q];
        childLowest_[q] = f;
        smallestChild_[q] = p;
      } else {
        childSecond_[q] = std::min(childSecond_[q], f);
      }
      lowestF_[q] = std::min(lowestF_[q], f);
    }
  }

  // fromAbove_ of every position: the smallest f(b) + 2 depth(lca) over
  // the leaves b outside its subtree.
  void PassDown() {
    fromAbove_.assign(node_.size(), kInfinity);
    for (std::size_t p = 1; p < node_.size(); ++p) {
      const int q = parent_[p];
      const double others = smallestChild_[q] == static_cast<int>(p) ? childSecond_[q] : childLowest_[q];
      fromAbove_[p] = std::min(fromAbove_[q], 2 * depth_[q] + others);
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

  // By preorder position.
  std::vector<int> node_, parent_, size_, smallestChild_;
  std::vector<double> depth_, lowestF_, fromAbove_, childLowest_, childSecond_;
  // By node, taxon or rank.
  std::vector<int> position_, rankOf_;
  std::vector<double> distanceToX_, floorByRank_;
  std::vector<bool> isPartner_;
  struct Visit {
    int node, parentPosition;
    double length;
  };
  std::vector<Visit> pending_;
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
