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

// Every pass below walks the tree's preorder (treeOrder) along arrays; the
// bounds' own tables are indexed by preorder position too.
class PairBounds {
 public:
  void Compute(int x) {
    MeasureDepths();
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
    const int at = treeOrder.position(a);
    return MayBeat(best, lowestF_[at] + fromAbove_[at]);
  }

  // The taxa b at ranks after `rank`, with d(b, x) known, whose pair (a, b)
  // may replace `best`, in increasing rank, each with a floor of its
  // criterion to test against the best as it falls. `rank` is a's own rank
  // or, when the first partners were offered already, the last of theirs.
  struct Partner {
    int rank;
    double floor;
  };
  const std::vector<Partner>& Partners(int a, int rank, double best) {
    partners_.clear();
    const int at = treeOrder.position(a);
    const double fa = lowestF_[at];
    for (int from = at, u = treeOrder.parent(at); u >= 0; from = u, u = treeOrder.parent(u)) {
      if (!MayBeat(best, fa + fromAbove_[from])) break;  // nor can any pair above
      const double throughU = 2 * depth_[u];
      for (int c = u + 1; c < u + treeOrder.size(u); c += treeOrder.size(c))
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
    for (int p = top; p < top + treeOrder.size(top);) {
      const double floor = fa + (throughParent + lowestF_[p]);
      if (!MayBeat(best, floor)) {
        p += treeOrder.size(p);
        continue;
      }
      const int v = treeOrder.node(p);
      if (v <= NbXt && placementRank[v] > rank) partners_.push_back({placementRank[v], floor});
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

  // The depth of every position, and the figures that size the rounding
  // margin; no f anywhere yet.
  void MeasureDepths() {
    const auto count = static_cast<std::size_t>(treeOrder.count());
    depth_.resize(count);
    edges_.resize(count);
    absoluteDepth_.resize(count);
    lowestF_.resize(count);
    depth_[0] = absoluteDepth_[0] = 0.0;
    edges_[0] = 0;
    lowestF_[0] = kInfinity;
    mostEdges_ = 0;
    deepestAbsolute_ = 0.0;
    for (std::size_t p = 1; p < count; ++p) {
      const int q = treeOrder.parent(static_cast<int>(p));
      const double length = treeOrder.length(static_cast<int>(p));
      depth_[p] = depth_[q] + length;
      edges_[p] = edges_[q] + 1;
      absoluteDepth_[p] = absoluteDepth_[q] + std::fabs(length);
      lowestF_[p] = kInfinity;
      mostEdges_ = std::max(mostEdges_, edges_[p]);
      deepestAbsolute_ = std::max(deepestAbsolute_, absoluteDepth_[p]);
    }
  }

  // Reads the distances from x to the placed taxa, in taxon order, which
  // walks the triangle in order, and sets f on their leaves. Returns the
  // largest known distance's magnitude.
  double ReadDistancesTo(int x) {
    distanceToX_.resize(static_cast<std::size_t>(NbXt) + 1);
    double largest = 0;
    ForEachPlaced(x, [&](int t, double& cell) {
      const double d = cell;
      distanceToX_[t] = d;
      if (!KnownToPlace(d)) return;
      const int at = treeOrder.position(t);
      lowestF_[at] = d - depth_[at];
      largest = std::max(largest, std::fabs(d));
    });
    return largest;
  }

  // The smallest f of every subtree.
  void GatherUpward() {
    for (int p = treeOrder.count() - 1; p > 0; --p) {
      const int q = treeOrder.parent(p);
      lowestF_[q] = std::min(lowestF_[q], lowestF_[p]);
    }
  }

  // fromAbove_ of every position: the smallest f(b) + 2 depth(lca) over
  // the leaves b outside its subtree. Each child of q takes q's and the
  // smallest f among its siblings' subtrees.
  void PassDown() {
    fromAbove_.resize(static_cast<std::size_t>(treeOrder.count()));
    fromAbove_[0] = kInfinity;
    for (int q = 0; q < treeOrder.count(); ++q) {
      const int end = q + treeOrder.size(q);
      if (end == q + 1) continue;  // a leaf
      int children[3];  // the root has three, every other inner node two
      int k = 0;
      for (int c = q + 1; c < end; c += treeOrder.size(c)) children[k++] = c;
      for (int a = 0; a < k; ++a) {
        double siblings = kInfinity;
        for (int b = 0; b < k; ++b)
          if (b != a) siblings = std::min(siblings, lowestF_[children[b]]);
        fromAbove_[children[a]] = std::min(fromAbove_[q], 2 * depth_[q] + siblings);
      }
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

PairBounds bounds;

// Offers the pairs of a, at rank `rank`, with the next few partners in
// rank order that have a known distance to x, unpruned; returns the last
// rank offered. Until something is offered the best is only the starting
// value, which nearly every pair beats: the bounds would let through nearly
// every partner, while a few plain offers bring the best down to where they
// keep out all but a few.
int OfferFirstPartners(Smallest& s, int a, double dax, int rank) {
  constexpr int kDirectOffers = 32;
  int offered = 0;
  int r = rank;
  while (r < NbPl && offered < kDirectOffers) {
    const int b = Xt[++r].placed;
    const double dbx = bounds.DistanceToX(b);
    if (!KnownToPlace(dbx)) continue;
    s.Offer(dax + dbx - Dist(a, b), a, b);
    ++offered;
  }
  return r;
}

}  // namespace

Smallest BestPlacedPair(int x) {
  bounds.Compute(x);
  return SmallestCriterion([](Smallest& s) {
    for (int i = 1; i < NbPl; ++i) {
      const int a = Xt[i].placed;
      const double dax = bounds.DistanceToX(a);
      if (!KnownToPlace(dax) || !bounds.AnyMayBeat(s.value, a)) continue;
      const int offeredUpTo = s.Found() ? i : OfferFirstPartners(s, a, dax, i);
      for (const auto& [r, floor] : bounds.Partners(a, offeredUpTo, s.value)) {
        if (!bounds.MayBeat(s.value, floor)) continue;
        const int b = Xt[r].placed;
        s.Offer(dax + bounds.DistanceToX(b) - Dist(a, b), a, b);
      }
    }
  });
}

}  // namespace tritree
