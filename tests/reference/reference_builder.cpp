#include "reference_builder.h"

#include <cmath>
#include <optional>
#include <vector>

#include "methods/tree_of.h"

namespace tritree::reference {
namespace {

// The path marks of MarkPath, in a table of their own.
void MarkPath(const TriangleBuildInspector& build, int p, int q, std::vector<int>& mark) {
  mark.assign(static_cast<std::size_t>(build.rootNode()) + 1, 0);
  mark[p] = 1;
  for (int v = build.nodes()[p].parent; v > 0; v = build.nodes()[v].parent) mark[v] = 1;
  mark[q] = 1;
  for (int v = build.nodes()[q].parent; v > 0; v = build.nodes()[v].parent) mark[v] += 1;
}

void RescoreAgainstNewPairs(TriangleBuildInspector& build, int x, int a, int b) {
  const int pairWithA = static_cast<int>(build.pairs().size()) - 2;
  for (int p = 1; p <= build.ytCount(); ++p) {
    const int y = build.order()[p].taxon;
    if (build.IsPlaced(y)) continue;
    TriangleBuildInspector::BestPair& best = build.bestPairOf()[y];
    const double c1 = build.distance(y, a) + build.distance(y, x) - build.distance(a, x);
    if (best.criterion - c1 > kTolerance) best = {pairWithA, c1};
    const double c2 = build.distance(y, b) + build.distance(y, x) - build.distance(b, x);
    if (best.criterion - c2 > kTolerance) best = {pairWithA + 1, c2};
  }
}

// The unplaced Yt taxon of the smallest best criterion, by a scan of every
// position.
int NextYtTaxon(const TriangleBuildInspector& build) {
  return SmallestCriterion(build.largestDistance(),
                           [&build](Smallest& s) {
                             for (int p = 1; p <= build.ytCount(); ++p) {
                               const int y = build.order()[p].taxon;
                               if (!build.IsPlaced(y)) s.Offer(build.bestPairOf()[y].criterion, y);
                             }
                           })
      .first;
}

bool Insert(const Stages& stages, TriangleBuildInspector& build, int x, int a, int b) {
  if (!build.InsertLeaf(x, a, b)) return false;
  stages.storePathLengthsFrom(build, x);
  build.AppendPlaced(x);
  return true;
}

bool PlaceYtTaxa(const Stages& stages, TriangleBuildInspector& build) {
  while (build.placedCount() < build.ytCount()) {
    const int x = NextYtTaxon(build);
    const auto [a, b, dab] = build.pairs()[static_cast<std::size_t>(build.bestPairOf()[x].pair)];
    if (!Insert(stages, build, x, a, b)) return false;
    build.AppendPair(x, a, build.distance(x, a));
    build.AppendPair(x, b, build.distance(x, b));
    RescoreAgainstNewPairs(build, x, a, b);
  }
  return true;
}

bool PlaceOtherTaxa(const Stages& stages, TriangleBuildInspector& build) {
  for (int q = build.ytCount() + 1; q <= build.taxonCount() && build.order()[q].placeable; ++q) {
    const int x = build.order()[q].taxon;
    const Smallest pair = stages.bestPlacedPair(build, x);
    if (!Insert(stages, build, x, pair.first, pair.second)) return false;
  }
  return true;
}

bool Run(const Stages& stages, TriangleBuildInspector& build) {
  if (!build.Load()) return false;
  build.OrderTaxa();
  // The second phase reads the path lengths of any two placed taxa.
  if (build.ytCount() < build.taxonCount() && build.order()[build.ytCount() + 1].placeable) build.Widen();
  int t1, t2, t3;
  if (!stages.selectStartingTriple(build, t1, t2, t3)) return false;
  build.BuildStar(t1, t2, t3);
  build.ScoreStarPairs();
  return PlaceYtTaxa(stages, build) && PlaceOtherTaxa(stages, build);
}

}  // namespace

bool SelectStartingTriple(TriangleBuildInspector& build, int& first, int& second, int& third) {
  if (build.ytCount() <= 2) return build.SelectStartingTriple(first, second, third);  // its refusal
  const auto taxon = [&build](int p) { return build.order()[p].taxon; };
  std::optional<double> best;
  int bi = 1, bj = 2, bk = 3;
  for (int i = 1; i <= build.ytCount() - 2; ++i) {
    for (int j = i + 1; j <= build.ytCount() - 1; ++j) {
      const double dij = build.distance(taxon(i), taxon(j));
      if (dij == 0) continue;
      for (int k = j + 1; k <= build.ytCount(); ++k) {
        const double dik = build.distance(taxon(i), taxon(k));
        const double djk = build.distance(taxon(j), taxon(k));
        if (dik == 0 || djk == 0) continue;
        if (dij - (dik + djk) > kTolerance) continue;
        if (std::fabs(dik - djk) - dij > kTolerance) continue;
        const double perimeter = dij + dik + djk;
        if (!best || *best - perimeter > kTolerance) {
          best = perimeter;
          bi = i, bj = j, bk = k;
        }
      }
    }
  }
  first = taxon(bi);
  second = taxon(bj);
  third = taxon(bk);
  return true;
}

void StorePathLengthsFrom(TriangleBuildInspector& build, int x) {
  build.Widen();
  std::vector<int> mark;
  for (int k = 1; k <= build.placedCount(); ++k) {
    const int t = build.taxonAtRank()[k];
    MarkPath(build, x, t, mark);
    double s = 0;
    for (int j = 1; j <= build.rootNode(); ++j)
      if (mark[j] == 1) s += build.nodes()[j].length;
    build.cell(t, x) = s;
  }
}

Smallest BestPlacedPair(TriangleBuildInspector& build, int x) {
  return SmallestCriterion(build.largestDistance(), [&build, x](Smallest& s) {
    for (int i = 1; i < build.placedCount(); ++i) {
      const int a = build.taxonAtRank()[i];
      if (!KnownToPlace(build.distance(a, x))) continue;
      for (int r = i + 1; r <= build.placedCount(); ++r) {
        const int b = build.taxonAtRank()[r];
        if (!KnownToPlace(build.distance(b, x))) continue;
        s.Offer(build.distance(a, x) + build.distance(b, x) - build.distance(a, b), a, b);
      }
    }
  });
}

TreeResult BuildTriangleTree(const Stages& stages, DistanceMatrix matrix) {
  TriangleBuild build(std::move(matrix));
  TriangleBuildInspector inspector(build);
  return TreeOf(build, Run(stages, inspector));
}

}  // namespace tritree::reference
