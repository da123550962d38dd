// The start of the tree: the starting triple of Yt taxa, the star it makes
// around the root, and the first best-pair scores of the other Yt taxa.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/in_pieces.h"
#include "core/message_of.h"
#include "methods/triangle/triangle_build.h"

namespace tritree {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A zero distance rules a triple out, so only non-zero ones bound perimeters.
double NonZeroMin(double lowest, double d) { return d != 0 ? std::min(lowest, d) : lowest; }

}  // namespace

// Entry j: the smallest non-zero distance from the taxon at position j to the
// taxa at positions after j (infinite when there is none). The same pass
// joins the positions at distance zero in `zeros`. On the build's threads,
// a piece of positions at a time, each entry its own; the zeros a piece
// finds are joined after, in the order of one thread.
std::vector<double> TriangleBuild::SmallestToLater(ZeroGroups& zeros) {
  std::vector<double> smallest(static_cast<std::size_t>(ytCount) + 1, kInfinity);
  ThreadPool* pool = ytCount >= kSharedScan ? buildThreads_.Get() : nullptr;
  const auto count = static_cast<std::size_t>(ytCount);
  std::vector<std::vector<std::pair<int, int>>> zeroPairs(PiecesOf(pool, count, kScanPiece));
  // Positions first + 1 to last.
  InPieces(pool, count, kScanPiece, [&](std::size_t piece, std::size_t first, std::size_t last) {
    for (auto j = static_cast<int>(first) + 1; j <= static_cast<int>(last); ++j) {
      const int tj = order[j].taxon;
      double lowest = kInfinity;
      for (int k = j + 1; k <= ytCount; ++k) {
        const double d = distance(tj, order[k].taxon);
        if (d == 0) zeroPairs[piece].emplace_back(j, k);
        lowest = NonZeroMin(lowest, d);
      }
      smallest[j] = lowest;
    }
  });
  for (const auto& found : zeroPairs)
    for (const auto& [j, k] : found) zeros.Join(j, k);
  return smallest;
}

// Entry j, for j > i: the smallest non-zero distance from the taxon at
// position i to the taxa at positions after j.
void TriangleBuild::SmallestFromAfter(int i, std::vector<double>& smallest) const {
  const int ti = order[i].taxon;
  smallest[static_cast<std::size_t>(ytCount)] = kInfinity;
  for (int j = ytCount - 1; j > i; --j)
    smallest[j] = NonZeroMin(smallest[j + 1], distance(ti, order[j + 1].taxon));
}

// An infinite floor means that every later k makes a zero distance, unless
// some distance is itself infinite (then the largest distance is too).
bool TriangleBuild::NoTripleCanPass(double floor) const {
  return floor == kInfinity && std::isfinite(largestDistance);
}

// Whether the Yt taxa split into at most two groups with every distance
// within a group zero: every triple then holds two taxa of one group, hence
// a zero distance, and none qualifies. The first group is the taxon at
// position 1 and those at distance zero from it. Stops at the first pair
// that breaks the pattern, which on most matrices comes within a few reads;
// on those it fits, it spares a search in which every pair of the two
// groups would scan every later taxon.
bool TriangleBuild::NoTripleCanQualify() const {
  std::vector<bool> inFirstGroup(static_cast<std::size_t>(ytCount) + 1, true);
  for (int p = 2; p <= ytCount; ++p) inFirstGroup[p] = distance(order[1].taxon, order[p].taxon) == 0;
  for (int p = 2; p <= ytCount; ++p)
    for (int q = p + 1; q <= ytCount; ++q)
      if (inFirstGroup[p] == inFirstGroup[q] && distance(order[p].taxon, order[q].taxon) != 0)
        return false;
  return true;
}

// The triples are visited in lexicographic order of positions, as the plain
// triple loop does, but the loop over k is skipped for each pair (i, j)
// whose every perimeter dij + dik + djk is provably no shorter than the best
// so far by more than the tolerance. Its floor adds, in the same order, dij
// and the smallest non-zero dik and djk over the later k: rounding is
// monotonic, so the floor never exceeds any perimeter it stands for. Where
// zero distances group the taxa, the pair's k go group by group, only
// through the groups whose bounds leave a triple that may pass and beat
// the best (ZeroGroups). When no triple qualifies, the first three Yt taxa
// are taken.
bool TriangleBuild::SelectStartingTriple(int& first, int& second, int& third) {
  if (ytCount <= 2) return RefuseTooFewYtTaxa();
  if (NoTripleCanQualify()) {
    first = order[1].taxon, second = order[2].taxon, third = order[3].taxon;
    return true;
  }
  ZeroGroups zeros(ytCount);
  const std::vector<double> smallestToLater = SmallestToLater(zeros);
  zeros.Measure([this](int p, int q) { return distance(order[p].taxon, order[q].taxon); });
  std::vector<double> smallestFromI(static_cast<std::size_t>(ytCount) + 1);
  std::optional<double> best;
  int bi = 1, bj = 2, bk = 3;
  for (int i = 1; i <= ytCount - 2; ++i) {
    const int ti = order[i].taxon;
    SmallestFromAfter(i, smallestFromI);
    for (int j = i + 1; j <= ytCount - 1; ++j) {
      const int tj = order[j].taxon;
      const double dij = distance(ti, tj);
      if (dij == 0) continue;
      const double floor = dij + smallestFromI[j] + smallestToLater[j];
      if (best ? !(*best - floor > kTolerance) : NoTripleCanPass(floor)) continue;
      const auto offer = [&](int k) {
        const int tk = order[k].taxon;
        const double dik = distance(ti, tk);
        const double djk = distance(tj, tk);
        if (dik == 0 || djk == 0) return;
        if (dij - (dik + djk) > kTolerance) return;
        if (std::fabs(dik - djk) - dij > kTolerance) return;
        const double perimeter = dij + dik + djk;
        if (!best || *best - perimeter > kTolerance) {
          best = perimeter;
          bi = i, bj = j, bk = k;
        }
      };
      if (zeros.used()) {
        zeros.ForEachLaterMember(zeros.MayHold(i, j, dij, best), j, offer);
      } else {
        for (int k = j + 1; k <= ytCount; ++k) offer(k);
      }
    }
  }
  first = order[bi].taxon;
  second = order[bj].taxon;
  third = order[bk].taxon;
  return true;
}

// Out of the search above, which it would slow down.
[[gnu::cold, gnu::noinline]] bool TriangleBuild::RefuseTooFewYtTaxa() {
  Fail(Failure::kTooFewYtTaxa, MessageOf(Message::Kind::kTooFewYtTaxa, {}, ytCount));
  return false;
}

void TriangleBuild::BuildStar(int t1, int t2, int t3) {
  const int star[] = {t1, t2, t3};
  pairs = {{t1, t2, distance(t1, t2)}, {t1, t3, distance(t1, t3)}, {t2, t3, distance(t2, t3)}};
  placedCount = 0;
  placedInTaxonOrder.clear();
  rankOf.assign(static_cast<std::size_t>(taxonCount) + 1, 0);
  for (int t : star) AppendPlaced(t);
  lastInnerNode = rootNode;
  nodes[t1].length = (distance(t1, t2) + distance(t1, t3) - distance(t2, t3)) * 0.5;
  nodes[t2].length = (distance(t1, t2) + distance(t2, t3) - distance(t1, t3)) * 0.5;
  nodes[t3].length = (distance(t1, t3) + distance(t2, t3) - distance(t1, t2)) * 0.5;
  for (int t : star) nodes[t].parent = rootNode;
  preorder.Start(rootNode, star, {nodes[t1].length, nodes[t2].length, nodes[t3].length}, rootNode);
}

void TriangleBuild::ScoreStarPairs() {
  for (int p = 1; p <= ytCount; ++p) {
    const int x = order[p].taxon;
    if (IsPlaced(x)) continue;
    const Smallest best = SmallestCriterion(largestDistance, [this, x](Smallest& s) {
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const auto [a, b, dab] = pairs[k];
        s.Offer(distance(x, a) + distance(x, b) - dab, static_cast<int>(k));
      }
    });
    bestPairOf[x] = {best.first, best.value};
  }
}

}  // namespace tritree
