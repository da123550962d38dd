// Neighbor joining: groups of nodes at distance 0 from each other.
//
// Every pair of such a group has distance 0 and so the criterion
// Q = -(R_a + R_b): the best pair of a group is found from its row sums
// alone, and the group's pairs are left out of the sorted rows. Otherwise
// the pruned search reads, in each row of a group, every member before it
// (all at distance 0, the smallest key) whenever the group's row sums are
// not the largest: the square of the group's size at every join, the cube
// of the taxa over the run for a few large groups (duplicated samples, an
// outbreak). The search still gives the pair a plain scan gives: the best
// pair is either between two groups (or a group and another node), and in
// some row, or in one group, and its group offers it.
//
// Groups are taken only on a complete matrix, where the search keeps one
// pair; the distances between active nodes never change, so a group stays
// a group as its members are joined away. The node made of two members
// joins their group when its distances to the others are 0 too: with every
// method here it is, as the two members' distances (and variances) to the
// others are 0 and the branch lengths come off both sides equally, but it
// is the distances that decide.

#include <algorithm>
#include <limits>

#include "core/disjoint_sets.h"
#include "methods/joining/neighbor_joining.h"

namespace tritree {

// The parts of the graph of distances 0 that are cliques: every pair of
// the part at distance 0. A part that is not (a at 0 from b and from c,
// b and c apart) is left as single nodes.
void NeighborJoining::FindZeroGroups() {
  zeroGroupOf_.assign(static_cast<std::size_t>(2 * taxa_), kNoGroup);
  zeroGroups_.clear();
  if (missingPairs_ != 0 || !anyZero_) return;
  DisjointSets parts(taxa_);
  bool any = false;
  for (int a = 0; a < taxa_; ++a)
    for (int b = a + 1; b < taxa_; ++b)
      if (distance(a, b) == 0) any = parts.Unite(a, b) || any;
  if (!any) return;
  std::vector<std::vector<int>> members(static_cast<std::size_t>(taxa_));
  for (int a = 0; a < taxa_; ++a) members[static_cast<std::size_t>(parts.Find(a))].push_back(a);
  for (std::vector<int>& part : members) {
    if (part.size() < 2) continue;
    bool clique = true;
    for (std::size_t i = 0; i < part.size() && clique; ++i)
      for (std::size_t j = i + 1; j < part.size() && clique; ++j) clique = distance(part[i], part[j]) == 0;
    if (!clique) continue;
    for (int a : part) zeroGroupOf_[static_cast<std::size_t>(a)] = static_cast<int>(zeroGroups_.size());
    zeroGroups_.push_back(std::move(part));
  }
}

// Each group's best pair: the largest sum of two row sums, as summed in
// floating point, then the smallest ids. A pair with that sum has both its
// members among those whose sum with the largest row sum is that sum
// (sums only grow with their terms), so only those are paired up: the
// group's two largest row sums, or more when sums tie (identical taxa).
void NeighborJoining::OfferZeroGroups(std::vector<Candidate>& offers) const {
  std::vector<int> tied;
  for (const std::vector<int>& group : zeroGroups_) {
    if (group.size() < 2) continue;
    const auto sumOf = [&](int id) { return rowEstimate_[static_cast<std::size_t>(SlotOf(id))]; };
    int top = group.front();
    for (int id : group)
      if (sumOf(id) > sumOf(top)) top = id;
    double most = -std::numeric_limits<double>::infinity();
    for (int id : group)
      if (id != top) most = std::max(most, sumOf(top) + sumOf(id));
    tied.clear();
    for (int id : group)
      if (id == top || sumOf(top) + sumOf(id) == most) tied.push_back(id);  // in id order, as the group
    bool found = false;
    for (std::size_t i = 0; i < tied.size() && !found; ++i)
      for (std::size_t j = i + 1; j < tied.size() && !found; ++j)
        if (sumOf(tied[i]) + sumOf(tied[j]) == most) {
          offers.push_back(PlainCandidate(SlotOf(tied[i]), SlotOf(tied[j])));
          found = true;
        }
  }
}

// The joined nodes leave their groups; the new node joins the group of its
// two members when it is at distance 0 from every other member, by its
// distances `toNew` (by slot). Called before its sorted row is made.
void NeighborJoining::UpdateZeroGroups(const Candidate& pair, int newId, const std::vector<double>& toNew) {
  if (zeroGroups_.empty()) return;
  const int group = zeroGroupOf_[static_cast<std::size_t>(pair.low)];
  const bool within = SameZeroGroup(pair.low, pair.high);
  for (const int id : {pair.low, pair.high}) {
    const int of = zeroGroupOf_[static_cast<std::size_t>(id)];
    if (of == kNoGroup) continue;
    std::vector<int>& members = zeroGroups_[static_cast<std::size_t>(of)];
    members.erase(std::find(members.begin(), members.end(), id));
  }
  if (!within) return;
  const std::vector<int>& members = zeroGroups_[static_cast<std::size_t>(group)];
  if (members.empty()) return;
  for (int id : members)
    if (!(toNew[static_cast<std::size_t>(SlotOf(id))] == 0)) return;
  zeroGroupOf_[static_cast<std::size_t>(newId)] = group;
  zeroGroups_[static_cast<std::size_t>(group)].push_back(newId);  // the largest id so far
}

}  // namespace tritree
