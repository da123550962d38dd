// Ordering: decides which taxa can be placed and in which order, by
// permuting the positions of Xt. Positions 1..NbYt end with the Yt set (all
// distances among them known), then the other placeable taxa in insertion
// order, then the taxa that cannot be placed, negated.

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "known_pairs.h"
#include "state.h"

namespace tritree {
namespace {

KnownPairs knownPairs;

bool Known(int a, int b) { return knownPairs.Known(a, b); }
bool Missing(int a, int b) { return !Known(a, b); }

// Positions in increasing missing count, ties in taxon order. A stable sort
// leaves the same order as repeated exchanges of neighbours would.
void SortByMissingCount() {
  std::vector<std::pair<int, int>> entries;
  entries.reserve(static_cast<std::size_t>(NbXt));
  for (int p = 1; p <= NbXt; ++p) entries.emplace_back(Xt[p].count, Xt[p].taxon);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int p = 1; p <= NbXt; ++p) {
    Xt[p].count = entries[p - 1].first;
    Xt[p].taxon = entries[p - 1].second;
  }
}

int CountCompleteTaxa() {
  int complete = 0;
  while (complete < NbXt && Xt[complete + 1].count == 0) ++complete;
  return complete;
}

// Admits each incomplete taxon whose turn comes before a taxon admitted
// earlier has marked it (negated it) for missing their mutual distance.
void MarkExcludedTaxa() {
  for (int p = Nbc + 1; p <= NbXt; ++p) {
    if (Xt[p].taxon < 0) continue;
    const int t = Xt[p].taxon;
    for (int q = p + 1; q <= NbXt; ++q) {
      const int u = Xt[q].taxon;
      if (u > 0 && Missing(t, u)) Xt[q].taxon = -u;
    }
  }
}

// Stable partition of the incomplete positions: admitted taxa first. The
// fields indexed by rank or taxon are all still zero, so moving whole
// records moves only `count` and `taxon`.
void GroupAdmittedFirst() {
  std::stable_partition(Xt.begin() + Nbc + 1, Xt.begin() + NbXt + 1,
                        [](const XtRec& r) { return r.taxon > 0; });
}

int CountAdmitted() {
  int end = Nbc;
  while (end < NbXt && Xt[end + 1].taxon > 0) ++end;
  return end;
}

// count of every outside position: its known distances to the Yt set.
void CountKnownToYt() {
  for (int m = NbYt + 1; m <= NbXt; ++m) {
    const int u = -Xt[m].taxon;
    int known = 0;
    for (int l = 1; l <= NbYt; ++l) known += Known(u, Xt[l].taxon);
    Xt[m].count = known;
  }
}

// Repeatedly moves the outside taxon with the most known distances to the
// taxa before it into the next position, while it has at least two.
void ChoosePlaceableTaxa() {
  for (int l = NbYt + 1; l < NbXt; ++l) {
    int chosen = l;
    for (int m = l + 1; m <= NbXt; ++m)
      if (Xt[m].count > Xt[chosen].count) chosen = m;
    if (Xt[chosen].count < 2) return;
    Xt[chosen].taxon = -Xt[chosen].taxon;
    SwapDist(l, chosen);
    const int placed = Xt[l].taxon;
    for (int m = l + 1; m <= NbXt; ++m) Xt[m].count += Known(placed, -Xt[m].taxon);
  }
}

void WarnUnplaceable() {
  std::string warnings;
  for (int p = 1; p <= NbXt; ++p) {
    if (Xt[p].taxon >= 0) continue;
    const int t = -Xt[p].taxon;
    warnings += "WARNING: " + std::to_string(t) + " " + Xmn[t] + " cannot be placed in the tree! ";
  }
  std::fwrite(warnings.data(), 1, warnings.size(), stderr);
}

}  // namespace

void SwapDist(int a, int b) {
  std::swap(Xt[a].count, Xt[b].count);
  std::swap(Xt[a].taxon, Xt[b].taxon);
}

void sortXt() {
  SortByMissingCount();
  Nbc = CountCompleteTaxa();
  if (Nbc == NbXt) {
    NbYt = NbXt;
    return;
  }
  if (Nbc == NbXt - 2) {
    // The two incomplete taxa miss only their mutual distance: the first
    // joins the Yt set, the second is inserted after it.
    NbYt = NbXt - 1;
    return;
  }
  knownPairs.Build();
  MarkExcludedTaxa();
  GroupAdmittedFirst();
  NbYt = CountAdmitted();
  CountKnownToYt();
  ChoosePlaceableTaxa();
  knownPairs.Release();
  if (Xt[NbXt].count > 1) Xt[NbXt].taxon = std::abs(Xt[NbXt].taxon);
  WarnUnplaceable();
}

}  // namespace tritree
