// Ordering: decides which taxa can be placed and in which order, by
// permuting the positions. Positions 1..ytCount end with the Yt set (all
// distances among them known), then the other placeable taxa in insertion
// order, then the taxa that cannot be placed.

#include <algorithm>
#include <utility>

#include "core/message_of.h"
#include "methods/triangle/triangle_build.h"

namespace tritree {

// Positions in increasing missing count, ties in taxon order. A stable sort
// leaves the same order as repeated exchanges of neighbours would.
void TriangleBuild::SortByMissingCount() {
  std::stable_sort(order.begin() + 1, order.end(),
                   [](const OrderEntry& a, const OrderEntry& b) { return a.missing < b.missing; });
}

int TriangleBuild::CountCompleteTaxa() const {
  int complete = 0;
  while (complete < taxonCount && order[complete + 1].missing == 0) ++complete;
  return complete;
}

// Admits each incomplete taxon whose turn comes before a taxon admitted
// earlier has excluded it for missing their mutual distance.
void TriangleBuild::MarkExcludedTaxa() {
  for (int p = completeCount + 1; p <= taxonCount; ++p) {
    if (!order[p].placeable) continue;
    const int t = order[p].taxon;
    for (int q = p + 1; q <= taxonCount; ++q) {
      OrderEntry& later = order[q];
      if (later.placeable && !knownPairs_.Known(t, later.taxon)) later.placeable = false;
    }
  }
}

// Stable partition of the incomplete positions: admitted taxa first.
void TriangleBuild::GroupAdmittedFirst() {
  std::stable_partition(order.begin() + completeCount + 1, order.end(),
                        [](const OrderEntry& e) { return e.placeable; });
}

int TriangleBuild::CountAdmitted() const {
  int end = completeCount;
  while (end < taxonCount && order[end + 1].placeable) ++end;
  return end;
}

void TriangleBuild::CountKnownToYt() {
  for (int m = ytCount + 1; m <= taxonCount; ++m) {
    const int u = order[m].taxon;
    int known = 0;
    for (int l = 1; l <= ytCount; ++l) known += knownPairs_.Known(u, order[l].taxon);
    order[m].knownToEarlier = known;
  }
}

// Repeatedly moves the outside taxon with the most known distances to the
// taxa before it into the next position, while it has at least two.
void TriangleBuild::ChoosePlaceableTaxa() {
  for (int l = ytCount + 1; l < taxonCount; ++l) {
    int chosen = l;
    for (int m = l + 1; m <= taxonCount; ++m)
      if (order[m].knownToEarlier > order[chosen].knownToEarlier) chosen = m;
    if (order[chosen].knownToEarlier < 2) return;
    order[chosen].placeable = true;
    SwapPositions(l, chosen);
    const int placed = order[l].taxon;
    for (int m = l + 1; m <= taxonCount; ++m)
      order[m].knownToEarlier += knownPairs_.Known(placed, order[m].taxon);
  }
}

void TriangleBuild::WarnUnplaceable() {
  for (int p = 1; p <= taxonCount; ++p) {
    if (order[p].placeable) continue;
    const int t = order[p].taxon;
    report_.leftOut.push_back(t - 1);
    Tell(MessageOf(Message::Kind::kTaxonLeftOut, {Named(t)}));
  }
}

void TriangleBuild::SwapPositions(int p, int q) { std::swap(order[p], order[q]); }

void TriangleBuild::OrderTaxa() {
  SortByMissingCount();
  completeCount = CountCompleteTaxa();
  if (completeCount == taxonCount) {
    ytCount = taxonCount;
    return;
  }
  if (completeCount == taxonCount - 2) {
    // The two incomplete taxa miss only their mutual distance: the first
    // joins the Yt set, the second is inserted after it.
    ytCount = taxonCount - 1;
    return;
  }
  DistanceStorage::VisitDistances(distances_, [this](const auto& triangle) { knownPairs_.Build(triangle); });
  MarkExcludedTaxa();
  GroupAdmittedFirst();
  ytCount = CountAdmitted();
  CountKnownToYt();
  ChoosePlaceableTaxa();
  knownPairs_.Release();
  // The loop above stops short of the last position, which is placeable
  // when the taxon there knows enough of those before it.
  if (order[taxonCount].knownToEarlier > 1) order[taxonCount].placeable = true;
  WarnUnplaceable();
}

}  // namespace tritree

