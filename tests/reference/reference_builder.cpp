#include "reference_builder.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "state.h"

namespace tritree::reference {
namespace {

bool KnownToPlace(double d) { return d >= -kTolerance; }

// The path marks of Path, in a table of their own.
void MarkPath(int p, int q, std::vector<int>& mark) {
  mark.assign(static_cast<std::size_t>(Nsmax) + 1, 0);
  mark[p] = 1;
  for (int v = tree[p].parent; v > 0; v = tree[v].parent) mark[v] = 1;
  mark[q] = 1;
  for (int v = tree[q].parent; v > 0; v = tree[v].parent) mark[v] += 1;
}

void RescoreAgainstNewPairs(int x, int a, int b) {
  for (int p = 1; p <= NbYt; ++p) {
    const int y = Xt[p].taxon;
    if (tree[y].inTree == 1) continue;
    const double c1 = Dist(y, a) + Dist(y, x) - Dist(a, x);
    if (Xt[y].bestCrit - c1 > kTolerance) Xt[y].bestCrit = c1, Xt[y].bestPair = Na - 1;
    const double c2 = Dist(y, b) + Dist(y, x) - Dist(b, x);
    if (Xt[y].bestCrit - c2 > kTolerance) Xt[y].bestCrit = c2, Xt[y].bestPair = Na;
  }
}

int Insert(const Stages& stages, int x, int a, int b) {
  if (!Growtree(x, a, b)) return 0;
  stages.upDist(x);
  AppendPlaced(x);
  return 1;
}

int PlaceYtTaxa(const Stages& stages) {
  while (NbPl < NbYt) {
    const int x = NextYtTaxon();
    const int a = tree[Xt[x].bestPair].pairA, b = tree[Xt[x].bestPair].pairB;
    AppendPair(x, a);
    AppendPair(x, b);
    if (!Insert(stages, x, a, b)) return 0;
    tree[x].inTree = 1;
    RescoreAgainstNewPairs(x, a, b);
  }
  return 1;
}

int PlaceOtherTaxa(const Stages& stages) {
  for (int q = NbYt + 1; q <= NbXt && Xt[q].taxon > 0; ++q) {
    const int x = Xt[q].taxon;
    const Smallest pair = stages.bestPlacedPair(x);
    if (!Insert(stages, x, pair.first, pair.second)) return 0;
  }
  return 1;
}

int Build(const Stages& stages, std::string& out) {
  sortXt();
  int t1, t2, t3;
  if (!stages.selectTriple(t1, t2, t3)) return 0;
  BuildStar(t1, t2, t3);
  ScoreStarPairs();
  if (!PlaceYtTaxa(stages) || !PlaceOtherTaxa(stages)) return 0;
  CompTree();
  FormatTree(out);
  return 1;
}

}  // namespace

int SelectTriple(int& first, int& second, int& third) {
  if (NbYt <= 2) {
    std::fputs("WARNING: less than 3 sequences in Yt ", stdout);
    return 0;
  }
  std::optional<double> best;
  int bi = 1, bj = 2, bk = 3;
  for (int i = 1; i <= NbYt - 2; ++i) {
    for (int j = i + 1; j <= NbYt - 1; ++j) {
      const double dij = Dist(Xt[i].taxon, Xt[j].taxon);
      if (dij == 0) continue;
      for (int k = j + 1; k <= NbYt; ++k) {
        const double dik = Dist(Xt[i].taxon, Xt[k].taxon);
        const double djk = Dist(Xt[j].taxon, Xt[k].taxon);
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
  first = Xt[bi].taxon;
  second = Xt[bj].taxon;
  third = Xt[bk].taxon;
  return 1;
}

void UpDist(int x) {
  std::vector<int> mark;
  for (int k = 1; k <= NbPl; ++k) {
    const int t = Xt[k].placed;
    MarkPath(x, t, mark);
    double s = 0;
    for (int j = 1; j <= Nsmax; ++j)
      if (mark[j] == 1) s += tree[j].length;
    Dist(t, x) = s;
  }
}

Smallest BestPlacedPair(int x) {
  return SmallestCriterion([x](Smallest& s) {
    for (int i = 1; i < NbPl; ++i) {
      const int a = Xt[i].placed;
      if (!KnownToPlace(Dist(a, x))) continue;
      for (int r = i + 1; r <= NbPl; ++r) {
        const int b = Xt[r].placed;
        if (!KnownToPlace(Dist(b, x))) continue;
        s.Offer(Dist(a, x) + Dist(b, x) - Dist(a, b), a, b);
      }
    }
  });
}

int TriangleTree(const Stages& stages, TriangularMatrix matrix,
                 const std::vector<std::string>& names, int n, std::string& out) {
  out.clear();
  const int result = loadXt(std::move(matrix), names, n) && Build(stages, out);
  FreeTab();
  return result;
}

}  // namespace tritree::reference
