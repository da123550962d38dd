// Ordering: decides which taxa can be placed and in which order, by
// permuting the positions of Xt. Positions 1..NbYt end with the Yt set (all
// distances among them known), then the other placeable taxa in insertion
// order, then the taxa that cannot be placed, negated.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "state.h"

namespace tritree {
namespace {

// Which distances are known, one bit per ordered pair of taxa: the ordering
// asks, for one taxon after another, about its distances to many others,
// which in the triangle would be a walk down a column with a cache miss per
// distance. A row of bits per taxon keeps each such question within one
// short row; the n² bits take a thirty-second of the triangle's memory and
// live only while the ordering runs.
class KnownPairs {
 public:
  void Build() {
    words_ = (static_cast<std::size_t>(NbXt) + 63) / 64;
    bits_.assign(words_ * static_cast<std::size_t>(NbXt), 0);
    // The stored rows go 64 at a time, side by side, so that the bits of
    // one column of those rows gather into a single word of its row.
    for (int first = 1; first <= NbXt; first += 64) {
      const int last = std::min(first + 63, NbXt);
      for (int j = first + 1; j <= NbXt; ++j) {
        std::uint64_t column = 0;
        for (int i = first; i <= last && i < j; ++i) {
          if (Dist(i, j) < 0.0) continue;
          column |= std::uint64_t{1} << (i - first);
          Set(i, j);
        }
        Word(j, first) |= column;
      }
    }
  }

  bool Known(int a, int b) const { return Word(a, b) >> ((b - 1) % 64) & 1; }

  void Release() { std::vector<std::uint64_t>().swap(bits_); }

 private:
  std::uint64_t& Word(int row, int column) {
    return bits_[static_cast<std::size_t>(row - 1) * words_ + static_cast<std::size_t>(column - 1) / 64];
  }
  std::uint64_t Word(int row, int column) const {
    return const_cast<KnownPairs&>(*this).Word(row, column);
  }
  void Set(int row, int column) { Word(row, column) |= std::uint64_t{1} << ((column - 1) % 64); }

  std::size_t words_ = 0;
  std::vector<std::uint64_t> bits_;
};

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
