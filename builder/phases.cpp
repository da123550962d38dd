// The two insertion phases: first the Yt taxa, each time the one that fits
// its best pair of the pair list best; then the other placeable taxa in
// their order, each on the best of all pairs of placed taxa.

#include <algorithm>
#include <vector>

#include "smallest.h"
#include "state.h"

namespace tritree {
namespace {

// Offers the unplaced Yt taxa the two pairs that x has just formed. Each
// taxon's scores depend on its own distances only, so the taxa go in taxon
// order, which walks the distance triangle in order.
void RescoreAgainstNewPairs(const std::vector<int>& unplaced, int x, int a, int b) {
  constexpr std::size_t kAhead = 24;
  for (std::size_t k = 0; k < unplaced.size(); ++k) {
    if (k + kAhead < unplaced.size()) {
      const int ahead = unplaced[k + kAhead];
      PrefetchDist(ahead, a);
      PrefetchDist(ahead, x);
      PrefetchDist(ahead, b);
    }
    const int y = unplaced[k];
    XtRec& scores = Xt[y];
    const double c1 = Dist(y, a) + Dist(y, x) - Dist(a, x);
    if (scores.bestCrit - c1 > kTolerance) scores.bestCrit = c1, scores.bestPair = Na - 1;
    const double c2 = Dist(y, b) + Dist(y, x) - Dist(b, x);
    if (scores.bestCrit - c2 > kTolerance) scores.bestCrit = c2, scores.bestPair = Na;
  }
}

// The Yt taxa outside the tree, in increasing taxon number.
std::vector<int> UnplacedYtTaxa() {
  std::vector<int> unplaced;
  for (int p = 1; p <= NbYt; ++p)
    if (tree[Xt[p].taxon].inTree != 1) unplaced.push_back(Xt[p].taxon);
  std::sort(unplaced.begin(), unplaced.end());
  return unplaced;
}

// Whether some taxon outside the Yt set is to be placed. Its pair search
// reads the distances between any two placed taxa; without it, the Yt phase
// reads only those of each new taxon to the two of its pair.
bool SecondPhaseFollows() { return NbYt < NbXt && Xt[NbYt + 1].taxon > 0; }

}  // namespace

int NextYtTaxon() {
  return SmallestCriterion([](Smallest& s) {
           for (int p = 1; p <= NbYt; ++p) {
             const int y = Xt[p].taxon;
             if (tree[y].inTree != 1) s.Offer(Xt[y].bestCrit, y);
           }
         })
      .first;
}

void AppendPair(int a, int b) {
  ++Na;
  tree[Na].pairA = a;
  tree[Na].pairB = b;
}

void AppendPlaced(int x) {
  ++NbPl;
  Xt[NbPl].placed = x;
  placementRank[x] = NbPl;
  placedTaxa.insert(std::lower_bound(placedTaxa.begin(), placedTaxa.end(), x), x);
}

int PlaceYtTaxa() {
  const bool allPairsRead = SecondPhaseFollows();
  std::vector<int> unplaced = UnplacedYtTaxa();
  while (NbPl < NbYt) {
    const int x = NextYtTaxon();
    const int k = Xt[x].bestPair;
    const int a = tree[k].pairA, b = tree[k].pairB;
    AppendPair(x, a);
    AppendPair(x, b);
    if (!Growtree(x, a, b)) return 0;
    if (allPairsRead) {
      UpDist(x);
    } else {
      UpDistToPair(x, a, b);
    }
    AppendPlaced(x);
    tree[x].inTree = 1;
    unplaced.erase(std::lower_bound(unplaced.begin(), unplaced.end(), x));
    RescoreAgainstNewPairs(unplaced, x, a, b);
  }
  return 1;
}

int PlaceOtherTaxa() {
  for (int q = NbYt + 1; q <= NbXt; ++q) {
    const int x = Xt[q].taxon;
    if (x < 0) break;
    const Smallest pair = BestPlacedPair(x);
    if (!Growtree(x, pair.first, pair.second)) return 0;
    UpDist(x);
    AppendPlaced(x);
  }
  return 1;
}

}  // namespace tritree
