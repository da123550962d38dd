#include "methods/triangle/zero_groups.h"

#include <cmath>

#include "methods/triangle/smallest.h"

namespace tritree {

ZeroGroups::ZeroGroups(int count) : count_(count), joined_(count + 1) {}

void ZeroGroups::Join(int p, int q) {
  if (joined_.Unite(p, q)) used_ = true;
}

// The largest joined sets, up to one group short of the most, become groups
// in order of size (the set of the lower position first among equals); all
// other taxa share the last group.
void ZeroGroups::FormGroups() {
  std::vector<int> sizeOf(static_cast<std::size_t>(count_) + 1, 0);
  for (int p = 1; p <= count_; ++p) ++sizeOf[joined_.Find(p)];
  std::vector<int> sets;
  for (int p = 1; p <= count_; ++p)
    if (sizeOf[p] >= 2) sets.push_back(p);
  std::stable_sort(sets.begin(), sets.end(), [&sizeOf](int a, int b) { return sizeOf[a] > sizeOf[b]; });
  if (sets.size() > kMostGroups - 1) sets.resize(kMostGroups - 1);
  const int rest = static_cast<int>(sets.size());
  std::vector<int> groupOfSet(static_cast<std::size_t>(count_) + 1, rest);
  for (int g = 0; g < rest; ++g) groupOfSet[sets[g]] = g;
  groupCount_ = rest + 1;
  groupOf_.assign(static_cast<std::size_t>(count_) + 1, rest);
  members_.assign(static_cast<std::size_t>(groupCount_), {});
  for (int p = 1; p <= count_; ++p) {
    groupOf_[p] = groupOfSet[joined_.Find(p)];
    members_[groupOf_[p]].push_back(p);
  }
}

// For every taxon, the groups that hold a non-zero distance from it.
void ZeroGroups::NoteGroupsWithNonZero() {
  groupsWithNonZero_.assign(static_cast<std::size_t>(count_) + 1, 0);
  for (int p = 1; p <= count_; ++p)
    for (int g = 0; g < groupCount_; ++g)
      if (RangeOf(p, g).lo <= RangeOf(p, g).hi) groupsWithNonZero_[p] |= std::uint64_t{1} << g;
}

// For k in the group, dik and djk lie in their ranges. Rounding is
// monotonic, so each test below, made on the ends of the ranges in the same
// order of operations as the search makes it on the distances, fails for
// every k when it fails here: |dik - djk| is at least lo(i) - hi(j) and
// lo(j) - hi(i); dik + djk at most hi(i) + hi(j); the perimeter at least
// dij + lo(i) + lo(j). An infinite distance gives no difference of ranges
// (a NaN), which rules nothing out.
std::uint64_t ZeroGroups::MayHold(int i, int j, double dij, const std::optional<double>& best) const {
  std::uint64_t may = 0;
  for (std::uint64_t both = groupsWithNonZero_[i] & groupsWithNonZero_[j]; both != 0; both &= both - 1) {
    const int g = std::countr_zero(both);
    const Range& ri = RangeOf(i, g);
    const Range& rj = RangeOf(j, g);
    if ((ri.lo - rj.hi) - dij > kTolerance || (rj.lo - ri.hi) - dij > kTolerance) continue;
    if (dij - (ri.hi + rj.hi) > kTolerance) continue;
    if (best && !(*best - (dij + ri.lo + rj.lo) > kTolerance)) continue;
    may |= std::uint64_t{1} << g;
  }
  return may;
}

}  // namespace tritree
