// Neighbor joining: the branch lengths of a joined pair and the distances
// from the new node to the others.
//
// Where both joined nodes know a partner, the new node's distance to it
// weighs the two paths (equally in neighbor joining, by BioNJ's variance
// weight in BioNJ, by the inverse variances of the two paths to that
// partner in MVR); where one does, that one path alone gives it; where
// neither does, it stays missing. So a missing distance disappears as soon
// as one of its nodes is joined to a node that knows the other.

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "methods/joining/neighbor_joining.h"

namespace tritree {

// Branch lengths from the partners known to both: their mean difference
// of distance tells how much longer one branch is than the other.
void NeighborJoining::BranchLengths(int x, int y, double& lengthX, double& lengthY) {
  const int r = activeCount();
  const double dxy = distance(x, y);
  const auto sx = static_cast<std::size_t>(x), sy = static_cast<std::size_t>(y);
  if (method_ == Method::kMinimumVariance) {
    lengthX = WeightedBranchLength(x, y);
  } else if (knownCount_[sx] == r - 1 && knownCount_[sy] == r - 1) {
    lengthX = 0.5 * dxy + (rowSum_[sx] - rowSum_[sy]) / (2.0 * (r - 2));
  } else {
    const CommonPartners common = CommonDifference(distances_, x, y);
    lengthX = common.count > 0 ? 0.5 * (dxy + common.sum / common.count) : 0.5 * dxy;
  }
  lengthY = dxy - lengthX;
}

// MVR's branch length: the differences of distance weighed by the
// inverse of their variance, so that the surest partners count most.
// Partners known with no variance at all are sure: they alone decide, with
// equal weights (their inverse weights would overflow).
double NeighborJoining::WeightedBranchLength(int x, int y) {
  const double dxy = distance(x, y);
  // Each partner's terms first, in pieces; then their sums, in order.
  struct Terms {
    bool known = false, sure = false;
    double weight = 0, weighted = 0;  // a sure partner's difference in `weighted`
  };
  std::vector<Terms> terms(active_.size());
  InPieces(active_.size(), NodesEach(), [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const int z = active_[k];
      if (z == x || z == y) continue;
      const double dx = distance(x, z), dy = distance(y, z);
      if (!Known(dx) || !Known(dy)) continue;
      const double combined = variance(x, z) + variance(y, z);
      if (combined > 0)
        terms[k] = {true, false, 1 / combined, (dx - dy) / combined};
      else
        terms[k] = {true, true, 0, dx - dy};
    }
  });
  double weights = 0, weighted = 0, sureDifferences = 0;
  int sure = 0;
  for (const Terms& term : terms) {
    if (!term.known) continue;
    if (term.sure) {
      ++sure;
      sureDifferences += term.weighted;
    } else {
      weights += term.weight;
      weighted += term.weighted;
    }
  }
  if (sure > 0) return 0.5 * (dxy + sureDifferences / sure);
  return weights > 0 ? 0.5 * (dxy + weighted / weights) : 0.5 * dxy;
}

// BioNJ's λ, the weight of x's side that minimises the variance of the new
// distances, over the partners known to both; 1/2 when nothing tells.
double NeighborJoining::BioNJWeight(int x, int y) {
  const double vxy = variance(x, y);
  if (!(vxy > 0)) return 0.5;
  // Σ (V(y, z) - V(x, z)) is minus the difference x's less y's, exactly.
  const CommonPartners common = CommonDifference(variances_, x, y);
  if (common.count == 0) return 0.5;
  return std::clamp(0.5 + -common.sum / (2.0 * common.count * vxy), 0.0, 1.0);
}

void NeighborJoining::JoinPair(const Candidate& pair) {
  const int x = SlotOf(pair.low), y = SlotOf(pair.high);
  const int r = activeCount();
  double lengthX, lengthY;
  BranchLengths(x, y, lengthX, lengthY);
  // BioNJ and MVR keep a variance beside each distance and weigh by it.
  const bool withVariances = method_ != Method::kNeighborJoining;
  const bool perPartner = method_ == Method::kMinimumVariance;
  const double pairWeight = method_ == Method::kBioNJ ? BioNJWeight(x, y) : 0.5;
  const double dxy = distance(x, y);
  const double vxy = withVariances ? variance(x, y) : 0.0;
  const double missing = std::numeric_limits<double>::quiet_NaN();

  std::vector<double> toNew(stride_, missing), varianceToNew;
  if (withVariances) varianceToNew.assign(stride_, missing);
  const auto sx = static_cast<std::size_t>(x), sy = static_cast<std::size_t>(y);
  missingPairs_ -= (r - 1 - knownCount_[sx]) + (r - 1 - knownCount_[sy]);
  // Each other node's new distance and sums, in pieces; the new node's
  // sum in the order of the active nodes (here when in one piece).
  const std::size_t pieces = PiecesOf(active_.size(), NodesEach());
  std::vector<int> knownInPiece(pieces, 0);
  double newSum = 0;
  InPieces(active_.size(), NodesEach(), [&](std::size_t piece, std::size_t first, std::size_t last) {
    int known = 0;
    for (std::size_t k = first; k < last; ++k) {
      const int z = active_[k];
      if (z == x || z == y) continue;
      const double dx = distance(x, z), dy = distance(y, z);
      double d = missing, v = missing;
      if (Known(dx) && Known(dy)) {
        if (withVariances) {
          const double vx = variance(x, z), vy = variance(y, z);
          const double weight = perPartner ? (vx + vy > 0 ? vy / (vx + vy) : 0.5) : pairWeight;
          d = weight * (dx - lengthX) + (1 - weight) * (dy - lengthY);
          v = perPartner ? weight * weight * vx + (1 - weight) * (1 - weight) * vy
                         : weight * vx + (1 - weight) * vy - weight * (1 - weight) * vxy;
        } else {
          d = 0.5 * (dx + dy - dxy);
        }
      } else if (Known(dx)) {
        d = dx - lengthX;
        if (withVariances) v = variance(x, z);
      } else if (Known(dy)) {
        d = dy - lengthY;
        if (withVariances) v = variance(y, z);
      }
      const auto sz = static_cast<std::size_t>(z);
      toNew[sz] = d;
      if (withVariances) varianceToNew[sz] = v;
      if (Known(dx)) rowSum_[sz] -= dx, --knownCount_[sz];
      if (Known(dy)) rowSum_[sz] -= dy, --knownCount_[sz];
      if (Known(d)) {
        rowSum_[sz] += d, ++knownCount_[sz];
        ++known;
        if (pieces == 1) newSum += d;
      }
    }
    knownInPiece[piece] = known;
  });
  int newKnown = 0;
  for (int known : knownInPiece) newKnown += known;
  missingPairs_ += r - 2 - newKnown;
  if (exact_)
    UpdateCommonTables(x, y, toNew);
  else
    UpdateCommonCache(x, y, toNew);

  const int newId = taxa_ + static_cast<int>(joins_.size());
  joins_.push_back({pair.low, pair.high, lengthX, lengthY});
  active_.erase(std::find(active_.begin(), active_.end(), y));
  slotOfId_[static_cast<std::size_t>(pair.low)] = kRetired;
  slotOfId_[static_cast<std::size_t>(pair.high)] = kRetired;
  slotOfId_[static_cast<std::size_t>(newId)] = x;
  idOfSlot_[sx] = newId;
  idOfSlot_[sy] = kRetired;
  // When the pieces are shared, the new node's sum is taken on another
  // thread meanwhile, in the order of the active nodes (x and y have no
  // new distance).
  std::optional<ThreadPool::Task<double>> sum;
  if (pieces > 1)
    sum = pool_->Later([&] {
      double total = 0;
      for (int z : active_)
        if (Known(toNew[static_cast<std::size_t>(z)])) total += toNew[static_cast<std::size_t>(z)];
      return total;
    });
  sortedRows_[sy] = {};
  try {
    UpdateZeroGroups(pair, newId, toNew);
    AddSortedRow(x, toNew, varianceToNew);
  } catch (...) {
    if (sum) sum->Get();  // it reads this join's tables: not left running
    throw;
  }
  if (sum) newSum = sum->Get();
  rowSum_[sx] = newSum;
  knownCount_[sx] = newKnown;
  if (exact_)
    InPieces(active_.size(), ExactRowsEach(), [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k)
        if (active_[k] != x) CountCommonPartners(x, active_[k]);
    });
}

// A pair's common partners lose x and y, and gain the new node when both
// know it; `toNew` holds the new node's distances by slot.
void NeighborJoining::ShiftCommonPartners(CommonPartners& common, int a, int b, int x, int y,
                                          const std::vector<double>& toNew) {
  const double ax = distance(a, x), ay = distance(a, y), an = toNew[static_cast<std::size_t>(a)];
  const double bx = distance(b, x), by = distance(b, y), bn = toNew[static_cast<std::size_t>(b)];
  if (Known(ax) && Known(bx)) --common.count, common.sum -= ax + bx;
  if (Known(ay) && Known(by)) --common.count, common.sum -= ay + by;
  if (Known(an) && Known(bn)) ++common.count, common.sum += an + bn;
}

// For every other pair of the table, shared out by rows.
void NeighborJoining::UpdateCommonTables(int x, int y, const std::vector<double>& toNew) {
  std::vector<int> others;
  for (int z : active_)
    if (z != x && z != y) others.push_back(z);
  InPieces(others.size(), ExactRowsEach(), [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i)
      for (std::size_t j = i + 1; j < others.size(); ++j) {
        const int a = others[i], b = others[j];
        ShiftCommonPartners(commonTable_[Cell(std::min(a, b), std::max(a, b))], a, b, x, y, toNew);
      }
  });
}

// For the pairs of the cache; pairs with x or y go.
void NeighborJoining::UpdateCommonCache(int x, int y, const std::vector<double>& toNew) {
  const int idX = IdOf(x), idY = IdOf(y);
  std::erase_if(commonCache_, [&](const CachedPair& pair) {
    return pair.low == idX || pair.low == idY || pair.high == idX || pair.high == idY;
  });
  for (CachedPair& pair : commonCache_)
    ShiftCommonPartners(pair.common, SlotOf(pair.low), SlotOf(pair.high), x, y, toNew);
}

}  // namespace tritree
