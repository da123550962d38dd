#pragma once

// Branch support done the long way, to check the library's against: every
// split of the main tree, restricted to each replicate's taxa, against
// every split of the replicate, the taxa as sets of names. O(n^2) set
// comparisons per replicate; built only on the public interface.

#include <span>
#include <string>
#include <vector>

#include "tritree/support.h"
#include "tritree/tree.h"

namespace tritree::reference {

// For each node of `main`, the support of the branch above it over the
// replicates: FBP, the share of the replicates judging it that hold its
// split; TBE, the mean of 1 - delta / (p - 1), delta the fewest taxa to
// move to turn it into a split of the replicate (leaf branches included),
// p its smaller side. A replicate judges a branch whose restricted split
// has at least two taxa on each side (p >= 2), if it holds four of the
// main tree's taxa. NaN where no replicate judged. Replicates are matched
// to the main tree by leaf name; names the main tree lacks are ignored.
std::vector<double> Support(SupportMetric metric, const Tree& main, std::span<const Tree> replicates);

// The splits of the majority-rule consensus of the trees of at least four
// leaves, over the names they all hold: each as the sorted names of the
// side without the least of those names, with the share of the trees
// holding it; sorted.
struct Split {
  std::vector<std::string> side;
  double share;
  friend bool operator==(const Split&, const Split&) = default;
};
std::vector<Split> MajoritySplits(std::span<const Tree> trees);

// The splits of a tree over all its leaves, in the same form (share 0 unless
// its inner nodes carry numeric labels, which are read as the share).
std::vector<Split> SplitsOf(const Tree& tree);

}  // namespace tritree::reference
