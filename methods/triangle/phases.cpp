// The two insertion phases: first the Yt taxa, each time the one that fits
// its best pair of the pair list best; then the other placeable taxa in
// their order, each on the best of all pairs of placed taxa.

#include <algorithm>
#include <atomic>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/in_pieces.h"
#include "methods/triangle/triangle_build.h"

namespace tritree {

// Offers the unplaced Yt taxa the two pairs that x has just formed, the
// last two of the pair list. Each taxon's scores depend on its own
// distances only, so the taxa go in taxon order, which walks the distance
// triangle in order, and a long list is shared out on `pool`, when given.
void TriangleBuild::RescoreAgainstNewPairs(ThreadPool* pool, const std::vector<int>& unplaced, int x, int a,
                                           int b) {
  const std::span<const int> all(unplaced);
  InPieces(unplaced.size() >= kSharedRescoring ? pool : nullptr, all.size(), kRescoringPiece,
           [&](std::size_t, std::size_t first, std::size_t last) {
             RescoreShare(all.subspan(first, last - first), x, a, b);
           });
}

void TriangleBuild::RescoreShare(std::span<const int> unplaced, int x, int a, int b) {
  constexpr std::size_t kAhead = 24;
  const int pairWithA = static_cast<int>(pairs.size()) - 2, pairWithB = pairWithA + 1;
  for (std::size_t k = 0; k < unplaced.size(); ++k) {
    if (k + kAhead < unplaced.size()) {
      const int ahead = unplaced[k + kAhead];
      PrefetchDistance(ahead, a);
      PrefetchDistance(ahead, x);
      PrefetchDistance(ahead, b);
    }
    const int y = unplaced[k];
    BestPair& best = bestPairOf[y];
    const double floorBefore = best.criterion;
    const double c1 = distance(y, a) + distance(y, x) - pairs[pairWithA].distance;
    if (best.criterion - c1 > kTolerance) best = {pairWithA, c1};
    const double c2 = distance(y, b) + distance(y, x) - pairs[pairWithB].distance;
    if (best.criterion - c2 > kTolerance) best = {pairWithB, c2};
    if (best.criterion < floorBefore) LowerFloor(y, best.criterion);
  }
}

// The Yt taxa outside the tree, in increasing taxon number.
std::vector<int> TriangleBuild::UnplacedYtTaxa() const {
  std::vector<int> unplaced;
  for (int p = 1; p <= ytCount; ++p)
    if (!IsPlaced(order[p].taxon)) unplaced.push_back(order[p].taxon);
  std::sort(unplaced.begin(), unplaced.end());
  return unplaced;
}

// Whether some taxon outside the Yt set is to be placed. Its pair search
// reads the distances between any two placed taxa; without it, the Yt phase
// reads only those of each new taxon to the two of its pair.
bool TriangleBuild::SecondPhaseFollows() const {
  return ytCount < taxonCount && order[ytCount + 1].placeable;
}

// The Yt positions in blocks of kFloorBlock, each with a floor: at most
// the best criterion of every unplaced taxon at its positions. The search
// for the next taxon passes over a block whose floor cannot beat the best
// found so far by more than the tolerance: none of its taxa could replace
// it, so the taxon chosen is the one of a scan of every position.
void TriangleBuild::ComputeFloors() {
  ytPositionOf.assign(static_cast<std::size_t>(taxonCount) + 1, 0);
  for (int p = 1; p <= ytCount; ++p) ytPositionOf[order[p].taxon] = p;
  blockFloor = std::vector<std::atomic<double>>(static_cast<std::size_t>(ytCount / kFloorBlock) + 1);
  for (std::size_t block = 0; block < blockFloor.size(); ++block) RecomputeFloor(block);
}

std::pair<int, int> TriangleBuild::PositionsOfBlock(std::size_t block) const {
  return {std::max(1, static_cast<int>(block) * kFloorBlock),
          std::min(ytCount, (static_cast<int>(block) + 1) * kFloorBlock - 1)};
}

std::size_t TriangleBuild::BlockOf(int taxon) const {
  return static_cast<std::size_t>(ytPositionOf[taxon] / kFloorBlock);
}

void TriangleBuild::RecomputeFloor(std::size_t block) {
  const auto [first, last] = PositionsOfBlock(block);
  double floor = std::numeric_limits<double>::infinity();
  for (int p = first; p <= last; ++p) {
    const int y = order[p].taxon;
    // A criterion that is not a number never beats the best: left out.
    if (!IsPlaced(y) && bestPairOf[y].criterion < floor) floor = bestPairOf[y].criterion;
  }
  blockFloor[block].store(floor, std::memory_order_relaxed);
}

// From the rescoring's pieces, on any thread.
void TriangleBuild::LowerFloor(int taxon, double criterion) {
  std::atomic<double>& floor = blockFloor[BlockOf(taxon)];
  double now = floor.load(std::memory_order_relaxed);
  while (criterion < now && !floor.compare_exchange_weak(now, criterion, std::memory_order_relaxed)) {
  }
}

int TriangleBuild::NextYtTaxon() const {
  return SmallestCriterion(largestDistance,
                           [this](Smallest& s) {
                             for (std::size_t block = 0; block < blockFloor.size(); ++block) {
                               if (!(s.value - blockFloor[block].load(std::memory_order_relaxed) > kTolerance))
                                 continue;
                               const auto [first, last] = PositionsOfBlock(block);
                               for (int p = first; p <= last; ++p) {
                                 const int y = order[p].taxon;
                                 if (!IsPlaced(y)) s.Offer(bestPairOf[y].criterion, y);
                               }
                             }
                           })
      .first;
}

void TriangleBuild::AppendPair(int a, int b, double distance) { pairs.push_back({a, b, distance}); }

void TriangleBuild::AppendPlaced(int x) {
  ++placedCount;
  taxonAtRank[placedCount] = x;
  rankOf[x] = placedCount;
  placedInTaxonOrder.insert(std::lower_bound(placedInTaxonOrder.begin(), placedInTaxonOrder.end(), x), x);
  progress_.Reached(placedCount, taxonCount - static_cast<int>(report_.leftOut.size()));
}

bool TriangleBuild::PlaceYtTaxa() {
  const bool allPairsRead = SecondPhaseFollows();
  std::vector<int> unplaced = UnplacedYtTaxa();
  ComputeFloors();
  ThreadPool* pool = unplaced.size() >= kSharedRescoring ? buildThreads_.Get() : nullptr;
  while (placedCount < ytCount) {
    const int x = NextYtTaxon();
    const auto [a, b, dab] = pairs[static_cast<std::size_t>(bestPairOf[x].pair)];
    if (!InsertLeaf(x, a, b, dab)) return false;
    if (allPairsRead) {
      StorePathLengthsFrom(x);
      AppendPair(x, a, cell(x, a));
      AppendPair(x, b, cell(x, b));
    } else {
      const auto [toA, toB] = PathLengthsToPair(x, a, b);
      AppendPair(x, a, toA);
      AppendPair(x, b, toB);
    }
    AppendPlaced(x);
    RecomputeFloor(BlockOf(x));
    unplaced.erase(std::lower_bound(unplaced.begin(), unplaced.end(), x));
    RescoreAgainstNewPairs(pool, unplaced, x, a, b);
  }
  return true;
}

bool TriangleBuild::PlaceOtherTaxa() {
  for (int q = ytCount + 1; q <= taxonCount && order[q].placeable; ++q) {
    const int x = order[q].taxon;
    const Smallest pair = BestPlacedPair(x);
    if (!InsertLeaf(x, pair.first, pair.second)) return false;
    StorePathLengthsFrom(x);
    AppendPlaced(x);
  }
  return true;
}

}  // namespace tritree
