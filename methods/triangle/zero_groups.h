#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/disjoint_sets.h"

namespace tritree {

// Bounds for the starting-triple search when many Yt taxa lie at distance 0
// from one another, as duplicated samples do. A zero distance rules a triple
// out, so the smallest distances from i and from j to the later taxa often
// belong to taxa that make a zero with the other one, and their sum bounds
// nothing; and when the groups of zeros leave no triple that passes the
// triangle test, there is no best perimeter to prune against at all. Then
// every pair would scan every later taxon.
//
// The taxa (by position 1 to count) are put in groups: the largest sets
// joined by zero distances, each a group, and one group for the rest. For
// every taxon and group, the range of its non-zero distances to the group's
// members bounds every triple (i, j, k) with k in the group at once: its
// perimeter, and whether its triangle test can pass. Any grouping gives
// true bounds; the sets joined by zeros make them tight, since a taxon's
// distances to a group of duplicates are all alike.
class ZeroGroups {
 public:
  static constexpr int kMostGroups = 64;  // one bit each in a word

  explicit ZeroGroups(int count);

  // Called for every pair of positions at distance zero.
  void Join(int p, int q);
  // Forms the groups and reads the ranges from distanceAt(p, q), the
  // distance between the taxa at positions p < q; leaves the bounds unused
  // when no two taxa were joined. One pass over the pairs of positions,
  // each read once for both its taxa.
  template <typename DistanceAt>
  void Measure(DistanceAt distanceAt);
  bool used() const { return used_; }

  // The groups that may hold a k after j whose triple (i, j, k), with dij
  // = d(i, j), passes the tests and beats `best` by more than the
  // tolerance (when there is a best), one bit each.
  std::uint64_t MayHold(int i, int j, double dij, const std::optional<double>& best) const;

  // Calls visit(k) for the members of `groups` at positions after j, in
  // increasing position.
  template <typename Visit>
  void ForEachLaterMember(std::uint64_t groups, int j, Visit visit) const;

 private:
  // The non-zero distances from one taxon to the members of one group; lo >
  // hi when there is none.
  struct Range {
    double lo, hi;
  };

  const Range& RangeOf(int p, int group) const {
    return ranges_[static_cast<std::size_t>(p) * static_cast<std::size_t>(groupCount_) +
                   static_cast<std::size_t>(group)];
  }
  void FormGroups();
  void WidenRange(int p, int group, double d) {
    Range& range = ranges_[static_cast<std::size_t>(p) * static_cast<std::size_t>(groupCount_) +
                           static_cast<std::size_t>(group)];
    range.lo = std::min(range.lo, d);
    range.hi = std::max(range.hi, d);
  }
  void NoteGroupsWithNonZero();

  int count_;
  bool used_ = false;
  int groupCount_ = 0;
  DisjointSets joined_;                       // by position
  std::vector<int> groupOf_;                  // by position
  std::vector<std::vector<int>> members_;     // by group, ascending
  std::vector<Range> ranges_;                 // by position, then group
  std::vector<std::uint64_t> groupsWithNonZero_;  // by position
};

template <typename DistanceAt>
void ZeroGroups::Measure(DistanceAt distanceAt) {
  if (!used_) return;
  FormGroups();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  ranges_.assign((static_cast<std::size_t>(count_) + 1) * static_cast<std::size_t>(groupCount_),
                 Range{kInfinity, -kInfinity});
  for (int p = 1; p <= count_; ++p) {
    for (int q = p + 1; q <= count_; ++q) {
      const double d = distanceAt(p, q);
      if (d == 0) continue;
      WidenRange(p, groupOf_[static_cast<std::size_t>(q)], d);
      WidenRange(q, groupOf_[static_cast<std::size_t>(p)], d);
    }
  }
  NoteGroupsWithNonZero();
}

template <typename Visit>
void ZeroGroups::ForEachLaterMember(std::uint64_t groups, int j, Visit visit) const {
  // Each group's members are in order; their merge is too.
  struct Cursor {
    const int* next;
    const int* end;
  };
  Cursor cursors[kMostGroups];
  int open = 0;
  for (; groups != 0; groups &= groups - 1) {
    const std::vector<int>& list = members_[static_cast<std::size_t>(std::countr_zero(groups))];
    const int* const first = std::upper_bound(list.data(), list.data() + list.size(), j);
    if (first != list.data() + list.size()) cursors[open++] = {first, list.data() + list.size()};
  }
  while (open > 0) {
    int lowest = 0;
    for (int c = 1; c < open; ++c)
      if (*cursors[c].next < *cursors[lowest].next) lowest = c;
    visit(*cursors[lowest].next);
    if (++cursors[lowest].next == cursors[lowest].end) cursors[lowest] = cursors[--open];
  }
}

}  // namespace tritree
