#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tritree/pool_or_own.h"
#include "core/in_pieces.h"
#include "tritree/build.h"
#include "tritree/thread_pool.h"

namespace tritree {

// Neighbor joining, BioNJ and MVR, on matrices that may lack distances: the
// active nodes are joined two at a time until three are left, which meet at
// the root.
//
// Glossary, from the usual notation of these methods to the names here:
//   active set A, r = |A|       active_, activeCount()
//   δ(a, b); missing: ⊥         distance(a, b); NaN
//   V(a, b)                     variance(a, b) (BioNJ and MVR)
//   R_a                         rowSum_[a]: the known distances of a, summed
//   K(a), |K(a)|                the known partners of a, knownCount_[a]
//   Q (complete), Q* (not)      the pair criterion, smaller is better
//   m(x, y), S(x, y)            CommonPartners::count, ::sum: the partners
//                               known to both and their distances to both, summed
//   N*, M, C                    QuartetScore: the share of fully known
//                               quartets that put the pair together, their
//                               number, the number that do
//   u, l_x, l_y, λ              the new node, Join::lengthLow/High, weight
//
// Nodes have ids: taxa 0..n-1, then one per join in the order of the joins.
// Ties are broken by ids, so the tree does not depend on where a node is
// stored. Each node sits in a slot (a row of the triangle of distances); a
// new node takes the slot of the lower id of its pair.
//
// The work of a join and of the search for the next pair is shared out on
// a pool of threads when it is large enough, in pieces that each own their
// slots or rows. What is summed across nodes is summed on one thread, in
// the order of the active nodes, so that the tree is the same, bit for
// bit, on any number of threads.
class NeighborJoining {
 public:
  // How the work is cut into pieces for the pool. The sizes suit large
  // matrices; the tests make them small, so that the work of small
  // matrices is shared out too.
  struct Sharing {
    // The work of a join on each active node (its new distance, its entry
    // of the new sorted row), and the common partners of a pair, are
    // shared out from `sharedNodes` active nodes on, `nodesEach` nodes a
    // piece of some microseconds: a join at fewer stays on this thread, as
    // the whole of it costs less than sharing it out.
    std::size_t nodesEach = 512;
    std::size_t sharedNodes = 2048;
    // The pruned search is shared out this many rows a piece: most rows
    // are left after a few entries.
    std::size_t searchRowsEach = 1024;
  };

  // Takes the names and the triangle of distances; nothing is checked yet.
  explicit NeighborJoining(DistanceMatrix matrix, BuildOptions options = {});
  NeighborJoining(DistanceMatrix matrix, BuildOptions options, Sharing sharing);

  // Loads the matrix and joins every node; false when the matrix cannot
  // give a tree, with the reason in the report.
  bool Run();
  // The tree after a successful Run, from the centre.
  Tree ExtractTree() const;
  BuildReport TakeReport() { return std::move(report_); }

  // A pair of active nodes, by id (low < high), with what ranks it.
  struct Candidate {
    double criterion;
    double distance;
    int low;
    int high;
  };

  // A row of the pruned search, sorted lazily: its entries from `begin`
  // up to `sorted` are in order and none after them is smaller, so a
  // search that stops early never pays for sorting the rest. Entries of
  // joined nodes are dropped from the front of the part in order, so that
  // a row whose first entries are joined away at every join (the joins of
  // tied pairs) is not compacted whole every few joins.
  struct RowEntry {
    float key;
    int id;
  };
  struct SortedRow {
    std::vector<RowEntry> entries;
    std::size_t begin = 0;
    std::size_t sorted = 0;
    void SortThrough(std::size_t index);
  };

 private:
  static constexpr int kRetired = -1;

  // InPieces and PiecesOf on the build's pool.
  template <class Work>
  void InPieces(std::size_t count, std::size_t size, const Work& work) const {
    tritree::InPieces(pool_, count, size, work);
  }
  std::size_t PiecesOf(std::size_t count, std::size_t size) const { return tritree::PiecesOf(pool_, count, size); }
  // The nodes a piece of a join's work on each active node takes: all of
  // them, below the shared size.
  std::size_t NodesEach() const {
    return active_.size() >= sharing_.sharedNodes ? sharing_.nodesEach : active_.size();
  }
  bool Shared() const { return active_.size() >= sharing_.sharedNodes; }
  // The exact tables are updated and counted by rows of pairs (or by pairs
  // with the new node), each costing about the active nodes: so many a
  // piece that a piece handles some thousands of pairs or partners.
  std::size_t ExactRowsEach() const { return std::max<std::size_t>(1, 4096 / active_.size()); }
  // A triangle of `rows` rows, row i filled by fill(i, row), shared out by rows.
  template <class Fill>
  TriangularMatrix FilledTriangle(int rows, const Fill& fill) const;

  struct Join {
    int low, high;  // ids of the joined nodes
    double lengthLow, lengthHigh;
  };

  // Slots in use, the matrices and the per-node sums; false for a distance
  // that is not a number.
  bool Load();
  void LoadVariances(const SingleTriangularMatrix& given);
  bool CheckConnected();
  void NoteSparseTaxa();
  double& distance(int a, int b) { return distances_(a, b); }
  double distance(int a, int b) const { return distances_(a, b); }
  double& variance(int a, int b) { return variances_(a, b); }
  // A cell of the square tables of the exact criterion.
  std::size_t Cell(int a, int b) const {
    return static_cast<std::size_t>(a) * stride_ + static_cast<std::size_t>(b);
  }
  static bool Known(double d) { return d == d; }
  int activeCount() const { return static_cast<int>(active_.size()); }
  int SlotOf(int id) const { return slotOfId_[static_cast<std::size_t>(id)]; }
  int IdOf(int slot) const { return idOfSlot_[static_cast<std::size_t>(slot)]; }
  void Repack();
  void EnterExactMode();
  struct CommonPartners {
    int count = 0;
    double sum = 0;
  };
  CommonPartners CommonPartnersOf(int a, int b) const;
  CommonPartners CommonDifference(const TriangularMatrix& values, int x, int y) const;
  void CountCommonPartners(int a, int b);
  void ShiftCommonPartners(CommonPartners& common, int a, int b, int x, int y, const std::vector<double>& toNew);

  // The choice of a pair.
  Candidate ChooseJoin();
  Candidate BestOfFour();
  void BuildSortedRows();
  void AddSortedRow(int slot, const std::vector<double>& toNew, const std::vector<double>& varianceToNew);
  void DropRetired(SortedRow& row, std::size_t read);
  void EstimateRowSums();
  Candidate PlainCandidate(int a, int b) const;
  std::vector<Candidate> PlainShortlist(std::size_t size);
  double SeedBound(std::size_t size) const;
  Candidate CommonPartnerCandidate(int a, int b, int count, double sum) const;
  std::vector<Candidate> ExactShortlist(std::size_t size);
  Candidate ByQuartets(const std::vector<Candidate>& shortlist);
  std::vector<int> QuartetPartners();
  struct QuartetScore {
    int supporting = 0;  // C
    int known = 0;       // M
  };
  std::vector<double> PartnerDistances(const std::vector<int>& partners);
  QuartetScore ScoreQuartets(const Candidate& pair, const std::vector<int>& partners,
                             const std::vector<double>& among);

  // Groups of active nodes at distance 0 from each other, on a complete
  // matrix: their pairs stay out of the sorted rows, and each group hands
  // the search its best pair instead.
  void FindZeroGroups();
  bool SameZeroGroup(int idA, int idB) const {
    if (zeroGroups_.empty()) return false;
    const int group = zeroGroupOf_[static_cast<std::size_t>(idA)];
    return group != kNoGroup && group == zeroGroupOf_[static_cast<std::size_t>(idB)];
  }
  void OfferZeroGroups(std::vector<Candidate>& offers) const;
  void UpdateZeroGroups(const Candidate& pair, int newId, const std::vector<double>& toNew);

  // The join itself.
  void JoinPair(const Candidate& pair);
  void BranchLengths(int x, int y, double& lengthX, double& lengthY);
  double BioNJWeight(int x, int y);
  double WeightedBranchLength(int x, int y);
  void UpdateCommonTables(int x, int y, const std::vector<double>& toNew);
  void UpdateCommonCache(int x, int y, const std::vector<double>& toNew);
  void FinishWithCentre();
  // The report: a failure with its message, and a notice or warning; the
  // message of a kind naming `taxa` (ids of taxa), with its count.
  void Fail(Failure failure, Message message);
  void Tell(Message message);
  Message Naming(Message::Kind kind, const std::vector<int>& taxa, long count = 0) const;

  const Method method_;
  const BuildOptions options_;
  // The threads the work is shared on: the options' pool, or one of the
  // build's own; none on one thread.
  PoolOrOwn threads_;
  ThreadPool* const pool_;
  const Sharing sharing_;
  BuildReport report_;
  std::vector<std::string> names_;
  int taxa_ = 0;
  DistanceMatrix matrix_;  // as given, until Load takes its triangle

  std::size_t stride_ = 0;  // the number of slots
  TriangularMatrix distances_;  // by slot; NaN when missing
  TriangularMatrix variances_;  // BioNJ and MVR
  std::vector<int> active_;        // slots in use, in increasing order
  std::vector<int> idOfSlot_;
  std::vector<int> slotOfId_;
  std::vector<double> rowSum_;
  std::vector<int> knownCount_;
  std::vector<double> rowEstimate_;  // R_a scaled up to r - 1 partners
  std::int64_t missingPairs_ = 0;  // among active nodes
  bool anyZero_ = false;  // some distance given is 0

  // Rows sorted by distance, for the pruned search: each active node's
  // known partners among the nodes active when it was made, smallest
  // distance first (rounded down to single precision, so never above it).
  std::vector<SortedRow> sortedRows_;
  // The ids of the pairs the last pruned search kept.
  std::vector<std::pair<int, int>> lastPlain_;

  // Below a few hundred active nodes the incomplete criterion is kept
  // exactly, with this table by pair of slots (square).
  bool exact_ = false;
  std::vector<CommonPartners> commonTable_;

  // Above the exact limit: the common partners of the pairs of the last
  // rough list, kept up to date from join to join, since most pairs stay
  // on the list for many joins.
  struct CachedPair {
    int low, high;
    CommonPartners common;
  };
  std::vector<CachedPair> commonCache_;

  // Each node's group by id (kNoGroup: none), and each group's active
  // members in increasing id order; a group of fewer than two is done.
  static constexpr int kNoGroup = -1;
  std::vector<int> zeroGroupOf_;
  std::vector<std::vector<int>> zeroGroups_;

  std::vector<Join> joins_;
  std::vector<std::pair<int, double>> centre_;  // ids and lengths at the root
  bool warnedNoCommonPartner_ = false;
  std::uint64_t sampleState_ = 0x9e3779b97f4a7c15ULL;
};

}  // namespace tritree
