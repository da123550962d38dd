// The start of the tree: the starting triple of Yt taxa, the star it makes
// around the root, and the first best-pair scores of the other Yt taxa.

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "smallest.h"
#include "state.h"

namespace tritree {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A zero distance rules a triple out, so only non-zero ones bound perimeters.
double NonZeroMin(double lowest, double d) { return d != 0 ? std::min(lowest, d) : lowest; }

// Entry j: the smallest non-zero distance from the taxon at position j to the
// taxa at positions after j (infinite when there is none).
std::vector<double> SmallestToLater() {
  std::vector<double> smallest(static_cast<std::size_t>(NbYt) + 1, kInfinity);
  for (int j = 1; j <= NbYt; ++j) {
    const int tj = Xt[j].taxon;
    for (int k = j + 1; k <= NbYt; ++k) smallest[j] = NonZeroMin(smallest[j], Dist(tj, Xt[k].taxon));
  }
  return smallest;
}

// Entry j, for j > i: the smallest non-zero distance from the taxon at
// position i to the taxa at positions after j.
void SmallestFromAfter(int i, std::vector<double>& smallest) {
  const int ti = Xt[i].taxon;
  smallest[static_cast<std::size_t>(NbYt)] = kInfinity;
  for (int j = NbYt - 1; j > i; --j)
    smallest[j] = NonZeroMin(smallest[j + 1], Dist(ti, Xt[j + 1].taxon));
}

// An infinite floor means that every later k makes a zero distance, unless
// some distance is itself infinite (then Dmax is too).
bool NoTripleCanPass(double floor) { return floor == kInfinity && std::isfinite(Dmax); }

// Whether the Yt taxa split into at most two groups with every distance
// within a group zero: every triple then holds two taxa of one group, hence
// a zero distance, and none qualifies. The first group is the taxon at
// position 1 and those at distance zero from it. Stops at the first pair
// that breaks the pattern, which on most matrices comes within a few reads;
// on those it fits, it spares a search in which every pair of the two
// groups would scan every later taxon.
bool NoTripleCanQualify() {
  std::vector<bool> inFirstGroup(static_cast<std::size_t>(NbYt) + 1, true);
  for (int p = 2; p <= NbYt; ++p) inFirstGroup[p] = Dist(Xt[1].taxon, Xt[p].taxon) == 0;
  for (int p = 2; p <= NbYt; ++p)
    for (int q = p + 1; q <= NbYt; ++q)
      if (inFirstGroup[p] == inFirstGroup[q] && Dist(Xt[p].taxon, Xt[q].taxon) != 0) return false;
  return true;
}

}  // namespace

// The triples are visited in lexicographic order of positions, as the plain
// triple loop does, but the loop over k is skipped for each pair (i, j)
// whose every perimeter dij + dik + djk is provably no shorter than the best
// so far by more than the tolerance. Its floor adds, in the same order, dij
// and the smallest non-zero dik and djk over the later k: rounding is
// monotonic, so the floor never exceeds any perimeter it stands for.
int SelectTriple(int& first, int& second, int& third) {
  if (NbYt <= 2) {
    std::fputs("WARNING: less than 3 sequences in Yt ", stdout);
    return 0;
  }
  if (NoTripleCanQualify()) {
    first = Xt[1].taxon, second = Xt[2].taxon, third = Xt[3].taxon;
    return 1;
  }
  const std::vector<double> smallestToLater = SmallestToLater();
  std::vector<double> smallestFromI(static_cast<std::size_t>(NbYt) + 1);
  std::optional<double> best;
  int bi = 1, bj = 2, bk = 3;
  for (int i = 1; i <= NbYt - 2; ++i) {
    const int ti = Xt[i].taxon;
    SmallestFromAfter(i, smallestFromI);
    for (int j = i + 1; j <= NbYt - 1; ++j) {
      const int tj = Xt[j].taxon;
      const double dij = Dist(ti, tj);
      if (dij == 0) continue;
      const double floor = dij + smallestFromI[j] + smallestToLater[j];
      if (best ? !(*best - floor > kTolerance) : NoTripleCanPass(floor)) continue;
      for (int k = j + 1; k <= NbYt; ++k) {
        const int tk = Xt[k].taxon;
        const double dik = Dist(ti, tk);
        const double djk = Dist(tj, tk);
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

void BuildStar(int t1, int t2, int t3) {
  const int star[] = {t1, t2, t3};
  const int pairs[3][2] = {{t1, t2}, {t1, t3}, {t2, t3}};
  for (int k = 1; k <= 3; ++k) {
    tree[k].pairA = pairs[k - 1][0];
    tree[k].pairB = pairs[k - 1][1];
    tree[star[k - 1]].inTree = 1;
  }
  NbPl = 0;
  placedTaxa.clear();
  placementRank.assign(static_cast<std::size_t>(NbXt) + 1, 0);
  for (int t : star) AppendPlaced(t);
  Ns = Nsmax;
  tree[t1].length = (Dist(t1, t2) + Dist(t1, t3) - Dist(t2, t3)) * 0.5;
  tree[t2].length = (Dist(t1, t2) + Dist(t2, t3) - Dist(t1, t3)) * 0.5;
  tree[t3].length = (Dist(t1, t3) + Dist(t2, t3) - Dist(t1, t2)) * 0.5;
  for (int t : star) tree[t].parent = Nsmax;
  treeOrder.Start(Nsmax, star, {tree[t1].length, tree[t2].length, tree[t3].length}, Nsmax);
  Na = 3;
}

void ScoreStarPairs() {
  for (int p = 1; p <= NbYt; ++p) {
    const int x = Xt[p].taxon;
    if (tree[x].inTree == 1) continue;
    const Smallest best = SmallestCriterion([x](Smallest& s) {
      for (int k = 1; k <= Na; ++k) {
        const int a = tree[k].pairA, b = tree[k].pairB;
        s.Offer(Dist(x, a) + Dist(x, b) - Dist(a, b), k);
      }
    });
    Xt[x].bestPair = best.first;
    Xt[x].bestCrit = best.value;
  }
}

}  // namespace tritree
