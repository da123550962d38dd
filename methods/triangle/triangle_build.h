#pragma once

// The state of one triangle insertion build and its stages. The build as a
// whole (taking the matrix, Run through the stages, the report) is defined
// in triangle_build.cpp; each stage in the file named for it, in the order
// the data flows: load, order, start, phases (with insert, and best_pair
// with the bounds of pair_bounds.cpp), write (the tree and its taxa).
//
// Glossary, from the method's steps to the names here:
// - Taxa are numbered 1 to n (taxonCount) in input order; every per-taxon
//   and per-node table is 1-based, its entry 0 unused.
// - The ordering fixes a position (1 to n) for every taxon: `order`. The
//   positions 1 to ytCount hold the Yt set, the taxa whose mutual
//   distances are all known (the complete ones first, completeCount of
//   them); then the other placeable taxa in the order they are inserted;
//   then the taxa that cannot be placed.
// - The starting triple (the Yt triple of smallest perimeter) becomes a
//   star around the root, node rootNode = 2n - 2. Node t <= n is the leaf
//   of taxon t; inner nodes are handed out downward from the root, the last
//   one in lastInnerNode.
// - The pair list (`pairs`) holds the pairs of placed taxa that Yt taxa are
//   scored against: the star's three, then the two that each inserted Yt
//   taxon forms with the pair it went on, each with the distance of its two
//   taxa (their path length once both are placed). A Yt taxon's best pair
//   and its insertion criterion d(x, a) + d(x, b) - d(a, b) are in
//   `bestPairOf`.
// - The distances are kept as given, at single precision, as long as the
//   Yt phase alone places taxa: it reads the distances of unplaced taxa and
//   the path lengths of the pairs in the pair list, which keeps them. A
//   second phase reads the path length between any two placed taxa, so the
//   table is widened to double precision before the tree is started, and
//   each insertion stores the new taxon's path lengths in it.
// - Taxa get a placement rank (1 to placedCount) as they are placed.
// - Every criterion search starts from 2 * largestDistance + 1.

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "methods/triangle/known_pairs.h"
#include "methods/triangle/pair_bounds.h"
#include "methods/triangle/preorder.h"
#include "tritree/pool_or_own.h"
#include "core/distance_storage.h"
#include "core/progress_steps.h"
#include "methods/triangle/smallest.h"
#include "methods/triangle/zero_groups.h"
#include "tritree/build.h"
#include "tritree/distance_matrix.h"
#include "tritree/thread_pool.h"
#include "tritree/tree.h"
#include "tritree/triangular_matrix.h"

namespace tritree {

// A build of the triangle method. The library constructs it, runs it and
// takes its result; its stages and tables stay private, read by the tests
// through TriangleBuildInspector.
class TriangleBuild {
 public:
  // Takes the names and the triangle of distances; nothing is checked yet.
  explicit TriangleBuild(DistanceMatrix matrix, BuildOptions options = {});
  TriangleBuild(const TriangleBuild&) = delete;
  TriangleBuild& operator=(const TriangleBuild&) = delete;

  // Every stage from loading to the last insertion; false as soon as one
  // fails, with the reason in the report. Afterwards the distance between
  // any two placed taxa whose distance was missing is their path length
  // (without a taxon for the second phase, the Yt phase stores only the
  // path lengths it reads).
  bool Run();

  // The tree after a successful Run, children in increasing node number.
  Tree ExtractTree() const;
  BuildReport TakeReport() { return std::move(report_); }
  // Which taxa are in the tree, by taxon from 0.
  std::vector<bool> Placed() const;
  // The distances as Run leaves them, at double precision; the build keeps
  // none.
  TriangularMatrix TakeDistances() { return DistanceStorage::TakeDistances(distances_); }

 private:
  friend class TriangleBuildInspector;

  // A taxon's place in the order.
  struct OrderEntry {
    int taxon = 0;
    int missing = 0;         // its missing distances, while the Yt set is chosen
    int knownToEarlier = 0;  // outside the Yt set: its known distances to the taxa before it
    bool placeable = true;
  };

  struct Node {
    int parent = 0;  // 0 for the root and for nodes not in the tree
    double length = 0.0;
  };

  struct TaxonPair {
    int a = 0, b = 0;
    double distance = 0.0;  // d(a, b): the path length, once both are placed
  };

  // A Yt taxon's best entry of the pair list so far, and its criterion.
  struct BestPair {
    int pair = 0;
    double criterion = 0.0;
  };

  // Holds the distances at double precision from now on.
  void Widen() { DistanceStorage::Widen(distances_); }

  // The distance between taxa i and j (1-based, i != j).
  double distance(int i, int j) const { return distances_(i - 1, j - 1); }
  // Its cell once the distances are widened, for path lengths to be stored.
  double& cell(int i, int j) { return DistanceStorage::Doubles(distances_)(i - 1, j - 1); }
  double cell(int i, int j) const { return DistanceStorage::Doubles(distances_)(i - 1, j - 1); }

  // Asks for the cell (i, j) to be fetched ahead of its use, for walks down a
  // column of the distance triangle that the processor cannot foresee.
  void PrefetchDistance(int i, int j) const {
    DistanceStorage::VisitDistances(distances_,
                                    [i, j](const auto& triangle) { __builtin_prefetch(&triangle(i - 1, j - 1)); });
  }

  // Calls visit(t, cell(t, x)) for every placed taxon t other than x, in
  // taxon order, fetching the cells of the column part ahead; the
  // distances must be widened.
  template <typename Visit>
  void ForEachPlaced(int x, Visit visit) {
    constexpr std::size_t kAhead = 32;
    const std::size_t count = placedInTaxonOrder.size();
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kAhead < count && placedInTaxonOrder[k + kAhead] < x)
        PrefetchDistance(placedInTaxonOrder[k + kAhead], x);
      const int t = placedInTaxonOrder[k];
      if (t != x) visit(t, cell(t, x));
    }
  }

  bool IsPlaced(int taxon) const { return rankOf[static_cast<std::size_t>(taxon)] != 0; }
  // Taxon t as messages name it.
  Message::Taxon Named(int t) const { return {t - 1, names[static_cast<std::size_t>(t)]}; }

  // The stages, in the order Run calls them.

  // Marks the missing distances (exactly -1) and finds the largest one;
  // false for a distance that is not a number.
  bool Load();
  // Fixes the order, the Yt set and the taxa that can be placed, and names
  // the others in warnings.
  void OrderTaxa();
  void SwapPositions(int p, int q);
  // The starting triple, as taxa; false when the Yt set has fewer than three.
  bool SelectStartingTriple(int& first, int& second, int& third);
  void BuildStar(int first, int second, int third);
  // Every Yt taxon's best pair among the star's three.
  void ScoreStarPairs();
  bool PlaceYtTaxa();
  bool PlaceOtherTaxa();

  // Parts of the phases.

  // The unplaced Yt taxon with the smallest best criterion, of the first
  // in position order when several are within the tolerance; the floors
  // must be up to date.
  int NextYtTaxon() const;
  void ComputeFloors();
  // The first and last Yt position of a block, and the block of a Yt taxon.
  std::pair<int, int> PositionsOfBlock(std::size_t block) const;
  std::size_t BlockOf(int taxon) const;
  void RecomputeFloor(std::size_t block);
  void LowerFloor(int taxon, double criterion);
  void AppendPair(int a, int b, double distance);
  // Gives x the next placement rank.
  void AppendPlaced(int x);
  // Marks the path between nodes p and q in pathMark: 1 on each side, 2 on
  // their common ancestors.
  void MarkPath(int p, int q);
  // Hangs leaf x on the path between placed taxa b and c, d(b, c) apart,
  // where the three-point formula puts it, splitting one edge; false when
  // no edge holds that point.
  bool InsertLeaf(int x, int b, int c, double dbc);
  bool InsertLeaf(int x, int b, int c) { return InsertLeaf(x, b, c, distance(b, c)); }
  // Stores the path lengths from the new leaf x to every placed taxon as
  // x's distances, widening them first if need be.
  void StorePathLengthsFrom(int x);
  // What StorePathLengthsFrom would store for the pairs (x, a) and (x, b):
  // all that later stages read of x's distances when no taxon is left for
  // the second insertion phase.
  std::pair<double, double> PathLengthsToPair(int x, int a, int b);
  // The second phase's choice for x: of the pairs of placed taxa whose
  // distances to x are both known, in order of the ranks of their first and
  // then their second taxon, the one with the smallest insertion criterion.
  Smallest BestPlacedPair(int x);

  // Scratch of the insertions: the ends of the path marked last, and the
  // path lengths from a new leaf.
  struct PathScratch {
    int markedFrom = 0, markedTo = 0;
    std::vector<double> fromNewLeaf;   // by preorder position
    std::vector<double> upToAncestor;  // by node
    std::vector<char> isAncestor;      // by node
    std::vector<int> ancestors, wayDown;
  };

  // The report (triangle_build.cpp): a failure with its message, and a
  // notice or warning.
  void Fail(Failure failure, Message message);
  void Tell(Message message);

  // Ordering steps (order.cpp).
  void SortByMissingCount();
  int CountCompleteTaxa() const;
  void MarkExcludedTaxa();
  void GroupAdmittedFirst();
  int CountAdmitted() const;
  void CountKnownToYt();
  void ChoosePlaceableTaxa();
  void WarnUnplaceable();

  // Starting-triple helpers (start.cpp).
  std::vector<double> SmallestToLater(ZeroGroups& zeros);
  void SmallestFromAfter(int i, std::vector<double>& smallest) const;
  bool NoTripleCanPass(double floor) const;
  bool NoTripleCanQualify() const;
  bool RefuseTooFewYtTaxa();

  // Yt-phase helpers (phases.cpp).
  void RescoreAgainstNewPairs(ThreadPool* pool, const std::vector<int>& unplaced, int x, int a, int b);
  void RescoreShare(std::span<const int> unplaced, int x, int a, int b);
  std::vector<int> UnplacedYtTaxa() const;
  bool SecondPhaseFollows() const;

  // Insertion helpers (insert.cpp).
  struct SplitPoint;
  bool WalkUp(int start, double remaining, SplitPoint& split) const;
  void ClearMarksAbove(int v);
  double PathFromNewLeaf(int t);
  void MeasureUpFrom(int x);
  void ForgetAncestors();

  // Second-phase helper (best_pair.cpp).
  int OfferFirstPartners(Smallest& s, int a, double dax, int rank) const;

  template <class Cell>
  bool LoadDistances(BasicTriangularMatrix<Cell>& distances);
  bool RefuseNotANumber(int i, int j);

  // The tables and counters, named as in the glossary above.
  int taxonCount = 0;
  int rootNode = 0;       // 2 * taxonCount - 2, the highest node number
  int lastInnerNode = 0;  // the inner node handed out last
  int placedCount = 0;
  int ytCount = 0;
  int completeCount = 0;
  double largestDistance = -1.0;  // to within the tolerance; -1 when none is known

  std::vector<std::string> names;       // by taxon
  std::vector<OrderEntry> order;        // by position
  std::vector<BestPair> bestPairOf;     // by taxon
  std::vector<int> taxonAtRank;         // by placement rank
  std::vector<int> rankOf;              // by taxon; 0 while unplaced
  std::vector<int> placedInTaxonOrder;  // the placed taxa, ascending
  std::vector<Node> nodes;              // by node number
  std::vector<TaxonPair> pairs;         // the pair list, from 0
  std::vector<int> pathMark;            // by node, as MarkPath left it
  Preorder preorder;                    // the tree laid out for whole-tree passes
  // The Yt phase's search for the next taxon: each taxon's Yt position,
  // and for each block of kFloorBlock positions (block p / kFloorBlock) a
  // floor under the best criteria of its unplaced taxa, lowered by the
  // rescoring (from several threads) and worked out again when one of them
  // is placed.
  static constexpr int kFloorBlock = 64;
  std::vector<int> ytPositionOf;                  // by taxon; 0 outside the Yt set
  std::vector<std::atomic<double>> blockFloor;    // by block

  DistanceMatrix distances_;
  BuildOptions options_;
  ProgressSteps progress_{options_.progress};
  BuildReport report_;
  KnownPairs knownPairs_;
  PairBounds bounds_;
  PathScratch path_;
  // The Yt phase's rescoring is shared out among the build's threads when
  // this many Yt taxa or more wait, in pieces of kRescoringPiece taxa (a few
  // microseconds each); a shorter list does not pay for waking the helpers,
  // as the rescoring runs at every insertion.
  static constexpr std::size_t kSharedRescoring = 2048;
  static constexpr std::size_t kRescoringPiece = 256;
  // The scan for the starting triple's bounds is shared from this many Yt
  // taxa, kScanPiece positions a piece (a few hundred microseconds at first,
  // less towards the end).
  static constexpr int kSharedScan = 1024;
  static constexpr std::size_t kScanPiece = 64;
  // The build's threads: the options' pool, or one of the build's own made
  // on first use when only a number of threads is given; null for one.
  PoolOrOwn buildThreads_;
};

}  // namespace tritree
