// Neighbor joining: loading the matrix, checking that it can give a tree,
// the loop of joins, and the tree it leaves; and the family's entries,
// which hand back its tree (after mvr-fill's two rounds) or its path
// lengths.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "core/disjoint_sets.h"
#include "core/distance_storage.h"
#include "core/message_of.h"
#include "core/progress_steps.h"
#include "methods/joining/combined_with_paths.h"
#include "methods/joining/neighbor_joining.h"
#include "methods/method_entries.h"
#include "methods/refine/nni_refinement.h"
#include "methods/tree_of.h"
#include "tritree/path_lengths.h"

namespace tritree {
namespace {

// Below this many active nodes, a matrix with missing distances is joined
// by the exact criterion over common partners, kept in tables that cost
// the square of the count at every join.
constexpr int kExactLimit = 500;

// How many parts a message names before it counts the rest.
constexpr std::size_t kPartsNamed = 10;

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The row sums are taken by blocks of this many taxa: each block reads its
// rows and the part of the rows before it that crosses the block.
constexpr std::size_t kSumColumns = 256;


}  // namespace

NeighborJoining::NeighborJoining(DistanceMatrix matrix, BuildOptions options)
    : NeighborJoining(std::move(matrix), std::move(options), Sharing()) {}

NeighborJoining::NeighborJoining(DistanceMatrix matrix, BuildOptions options, Sharing sharing)
    : method_(options.method),
      options_(std::move(options)),
      threads_(options_),
      pool_(threads_.Get()),
      sharing_(sharing),
      names_(matrix.names()),
      taxa_(matrix.size()),
      matrix_(std::move(matrix)) {}

void NeighborJoining::Tell(Message message) { report_.messages.push_back(std::move(message)); }

void NeighborJoining::Fail(Failure failure, Message message) {
  report_.failure = failure;
  Tell(std::move(message));
}

Message NeighborJoining::Naming(Message::Kind kind, const std::vector<int>& taxa, long count) const {
  std::vector<Message::Taxon> named;
  for (int t : taxa) named.push_back({t, names_[static_cast<std::size_t>(t)]});
  return MessageOf(kind, std::move(named), count);
}

bool NeighborJoining::Load() {
  const int n = taxa_;
  stride_ = static_cast<std::size_t>(n);
  // The build works on the matrix's own triangle, a missing distance
  // marked NaN, since the new distances of joined nodes can be negative.
  distances_ = DistanceStorage::TakeDistances(matrix_);
  matrix_ = DistanceMatrix();
  const auto count = static_cast<std::size_t>(n);
  // Each row on its own first: negative distances are marked missing, and
  // the first NaN in row order is the one named.
  struct RowsSeen {
    int nanLow = -1, nanHigh = -1;
    bool anyZero = false;
  };
  const std::size_t rowsEach = TriangleRowsEach(count);
  std::vector<RowsSeen> seen(PiecesOf(count, rowsEach));
  InPieces(count, rowsEach, [&](std::size_t piece, std::size_t first, std::size_t last) {
    RowsSeen& mine = seen[piece];
    for (std::size_t a = first; a < last; ++a) {
      const std::span<double> row = distances_.Row(static_cast<int>(a));
      for (std::size_t k = 0; k < row.size(); ++k) {
        double& d = row[k];
        if (std::isnan(d)) {
          if (mine.nanLow < 0) mine.nanLow = static_cast<int>(a), mine.nanHigh = static_cast<int>(a + 1 + k);
        } else if (d < 0) {
          d = kMissing;
        } else {
          mine.anyZero = mine.anyZero || d == 0;
        }
      }
    }
  });
  for (const RowsSeen& piece : seen) {
    if (piece.nanLow >= 0) {
      Fail(Failure::kDistanceNotANumber, Naming(Message::Kind::kDistanceNotANumber, {piece.nanLow, piece.nanHigh}));
      return false;
    }
    anyZero_ = anyZero_ || piece.anyZero;
  }
  // Then the sums, by blocks of taxa: a block's rows are read whole, and
  // the rows before it across the block only, so that each sum still
  // gathers its distances in taxon order.
  rowSum_.assign(count, 0.0);
  knownCount_.assign(count, 0);
  InPieces(count, kSumColumns, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t a = 0; a < last; ++a) {
      const std::span<const double> row = std::as_const(distances_).Row(static_cast<int>(a));
      const std::size_t from = a < first ? first : a + 1;
      const std::size_t to = a < first ? last : count;
      for (std::size_t z = from; z < to; ++z) {
        const double d = row[z - a - 1];
        if (!Known(d)) continue;
        if (a >= first) rowSum_[a] += d, ++knownCount_[a];
        if (z < last) rowSum_[z] += d, ++knownCount_[z];
      }
    }
  });
  if (method_ == Method::kMinimumVariance && options_.variances)
    LoadVariances(*options_.variances);
  else if (method_ != Method::kNeighborJoining)
    variances_ = FilledTriangle(n, [&](int a, std::span<double> row) {
      const std::span<const double> from = std::as_const(distances_).Row(a);
      std::copy(from.begin(), from.end(), row.begin());
    });
  active_.resize(count);
  std::iota(active_.begin(), active_.end(), 0);
  idOfSlot_ = active_;
  slotOfId_.assign(2 * count, kRetired);
  std::iota(slotOfId_.begin(), slotOfId_.begin() + n, 0);
  for (int a = 0; a < n; ++a) missingPairs_ += n - 1 - knownCount_[static_cast<std::size_t>(a)];
  missingPairs_ /= 2;
  return true;
}

// The variances given beside the distances. A known distance without one
// (a caller's triangle may lack some) is taken as no surer than the least
// sure pair given: its distance times the largest ratio of variance to
// distance among them.
void NeighborJoining::LoadVariances(const SingleTriangularMatrix& given) {
  const int n = taxa_;
  if (given.size() != n) throw std::invalid_argument("the variances are not over the matrix's taxa");
  const auto count = static_cast<std::size_t>(n);
  const std::size_t rowsEach = TriangleRowsEach(count);
  std::vector<double> largest(PiecesOf(count, rowsEach), 0.0);
  InPieces(count, rowsEach, [&](std::size_t piece, std::size_t first, std::size_t last) {
    for (std::size_t a = first; a < last; ++a) {
      const std::span<const double> d = std::as_const(distances_).Row(static_cast<int>(a));
      const std::span<const float> v = given.Row(static_cast<int>(a));
      for (std::size_t k = 0; k < d.size(); ++k)
        if (Known(d[k]) && d[k] > 0 && v[k] >= 0) largest[piece] = std::max(largest[piece], v[k] / d[k]);
    }
  });
  // A ratio of 0 (no pair measured with a variance) counts as 1.
  double ratio = *std::max_element(largest.begin(), largest.end());
  if (!(ratio > 0)) ratio = 1.0;
  variances_ = FilledTriangle(n, [&](int a, std::span<double> row) {
    const std::span<const double> d = std::as_const(distances_).Row(a);
    const std::span<const float> v = given.Row(a);
    for (std::size_t k = 0; k < row.size(); ++k)
      row[k] = !Known(d[k]) ? kMissing : v[k] >= 0 ? double(v[k]) : d[k] * ratio;
  });
}

template <class Fill>
TriangularMatrix NeighborJoining::FilledTriangle(int rows, const Fill& fill) const {
  TriangularMatrix triangle;
  const auto count = static_cast<std::size_t>(rows);
  std::vector<std::span<double>> made(count);
  for (std::size_t i = 0; i < count; ++i) made[i] = triangle.NewRow(count - 1 - i);
  InPieces(count, TriangleRowsEach(count),
           [&](std::size_t, std::size_t first, std::size_t last) {
             for (std::size_t i = first; i < last; ++i) fill(static_cast<int>(i), made[i]);
           });
  return triangle;
}

bool NeighborJoining::CheckConnected() {
  if (missingPairs_ == 0) return true;
  DisjointSets parts(taxa_);
  for (int a = 0; a < taxa_; ++a)
    for (int b = a + 1; b < taxa_; ++b)
      if (Known(distance(a, b))) parts.Unite(a, b);
  // The first taxon of each connected part, in input order.
  std::vector<int> firsts;
  for (int a = 0; a < taxa_; ++a)
    if (parts.Find(a) == a) firsts.push_back(a);
  if (firsts.size() <= 1) return true;
  const std::vector<int> named(firsts.begin(), firsts.begin() + std::min(firsts.size(), kPartsNamed));
  Fail(Failure::kDisconnected, Naming(Message::Kind::kDisconnected, named, static_cast<long>(firsts.size())));
  return false;
}

void NeighborJoining::NoteSparseTaxa() {
  std::vector<int> sparse;
  for (int a = 0; a < taxa_; ++a)
    if (knownCount_[static_cast<std::size_t>(a)] < 2) sparse.push_back(a);
  if (sparse.empty() || taxa_ <= 3) return;
  const std::vector<int> named(sparse.begin(), sparse.begin() + std::min(sparse.size(), kPartsNamed));
  Tell(Naming(Message::Kind::kSingleKnownDistance, named, static_cast<long>(sparse.size())));
}

bool NeighborJoining::Run() {
  if (!Load()) return false;
  if (taxa_ < 2) {
    Fail(Failure::kTooFewTaxa, Naming(Message::Kind::kTooFewTaxa, {}, taxa_));
    return false;
  }
  if (!CheckConnected()) return false;
  NoteSparseTaxa();
  BuildSortedRows();
  const int joinsToMake = std::max(0, taxa_ - 3);
  ProgressSteps progress(options_.progress);
  while (activeCount() > 3) {
    if (!exact_ && missingPairs_ > 0 && activeCount() <= kExactLimit) EnterExactMode();
    if (!exact_ && 2 * static_cast<std::size_t>(activeCount()) < stride_) Repack();
    JoinPair(ChooseJoin());
    progress.Reached(static_cast<int>(joins_.size()), joinsToMake);
  }
  FinishWithCentre();
  return true;
}

// The last two or three nodes meet at the root. With one distance among
// three missing, the node that has both known distances sits at the root,
// so that both are kept exactly.
void NeighborJoining::FinishWithCentre() {
  std::vector<int> ids;
  for (int slot : active_) ids.push_back(IdOf(slot));
  std::sort(ids.begin(), ids.end());
  centre_.clear();
  if (ids.size() == 2) {
    const double half = distance(SlotOf(ids[0]), SlotOf(ids[1])) / 2;
    centre_ = {{ids[0], half}, {ids[1], half}};
    return;
  }
  const int a = SlotOf(ids[0]), b = SlotOf(ids[1]), c = SlotOf(ids[2]);
  const double ab = distance(a, b), ac = distance(a, c), bc = distance(b, c);
  double la, lb, lc;
  if (!Known(bc)) {
    la = 0, lb = ab, lc = ac;
  } else if (!Known(ac)) {
    lb = 0, la = ab, lc = bc;
  } else if (!Known(ab)) {
    lc = 0, la = ac, lb = bc;
  } else {
    la = 0.5 * (ab + ac - bc);
    lb = ab - la;
    lc = ac - la;
  }
  centre_ = {{ids[0], la}, {ids[1], lb}, {ids[2], lc}};
}

// Nodes in preorder from the centre; each inner node's children in
// increasing id order.
Tree NeighborJoining::ExtractTree() const {
  struct Pending {
    int id;
    int parent;
    double length;
  };
  std::vector<Tree::Node> nodes(1);
  std::vector<Pending> stack;
  for (auto it = centre_.rbegin(); it != centre_.rend(); ++it) stack.push_back({it->first, 0, it->second});
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    const int index = static_cast<int>(nodes.size());
    Tree::Node node;
    node.parent = next.parent;
    node.length = next.length;
    if (next.id < taxa_) {
      node.taxon = next.id;
      node.name = names_[static_cast<std::size_t>(next.id)];
    } else {
      const Join& join = joins_[static_cast<std::size_t>(next.id - taxa_)];
      stack.push_back({join.high, index, join.lengthHigh});
      stack.push_back({join.low, index, join.lengthLow});
    }
    nodes.push_back(std::move(node));
  }
  return Tree(std::move(nodes));
}

// Moves the active nodes into the first slots of smaller triangles, so that
// the tables by slot stay within twice the active nodes.
void NeighborJoining::Repack() {
  const int r = activeCount();
  const std::size_t newStride = static_cast<std::size_t>(r);
  const auto repack = [&](TriangularMatrix& triangle) {
    if (triangle.size() == 0) return;
    triangle = FilledTriangle(r, [&](int i, std::span<double> row) {
      const int from = active_[static_cast<std::size_t>(i)];
      for (int j = i + 1; j < r; ++j)
        row[static_cast<std::size_t>(j - i - 1)] = std::as_const(triangle)(from, active_[static_cast<std::size_t>(j)]);
    });
  };
  repack(distances_);
  repack(variances_);
  std::vector<int> ids(static_cast<std::size_t>(r));
  std::vector<double> sums(ids.size());
  std::vector<int> counts(ids.size());
  std::vector<SortedRow> rows(ids.size());
  for (int i = 0; i < r; ++i) {
    const auto slot = static_cast<std::size_t>(active_[static_cast<std::size_t>(i)]);
    ids[static_cast<std::size_t>(i)] = idOfSlot_[slot];
    sums[static_cast<std::size_t>(i)] = rowSum_[slot];
    counts[static_cast<std::size_t>(i)] = knownCount_[slot];
    rows[static_cast<std::size_t>(i)] = std::move(sortedRows_[slot]);
  }
  for (int& slot : slotOfId_) slot = kRetired;
  for (int i = 0; i < r; ++i) slotOfId_[static_cast<std::size_t>(ids[static_cast<std::size_t>(i)])] = i;
  idOfSlot_ = std::move(ids);
  rowSum_ = std::move(sums);
  knownCount_ = std::move(counts);
  sortedRows_ = std::move(rows);
  stride_ = newStride;
  std::iota(active_.begin(), active_.end(), 0);
}

// Starts the tables of the exact criterion over common partners.
void NeighborJoining::EnterExactMode() {
  Repack();
  exact_ = true;
  commonTable_.assign(stride_ * stride_, {});
  // After the repacking the active nodes are the slots 0 to r - 1.
  InPieces(active_.size(), ExactRowsEach(), [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t a = first; a < last; ++a)
      for (std::size_t b = a + 1; b < active_.size(); ++b) CountCommonPartners(static_cast<int>(a), static_cast<int>(b));
  });
}

// The partners known to both a and b, and the sum of their distances to
// both.
NeighborJoining::CommonPartners NeighborJoining::CommonPartnersOf(int a, int b) const {
  CommonPartners common;
  for (int z : active_) {
    if (z == a || z == b) continue;
    const double both = distance(a, z) + distance(b, z);
    if (both == both) {
      ++common.count;
      common.sum += both;
    }
  }
  return common;
}

// The partners known to both x and y, and the sum of their differences
// x's value less y's, in a triangle of distances or of variances.
NeighborJoining::CommonPartners NeighborJoining::CommonDifference(const TriangularMatrix& values, int x,
                                                                   int y) const {
  // Each partner's difference first, in pieces; then their sum, in order.
  struct Difference {
    bool known = false;
    double value = 0;
  };
  std::vector<Difference> differences(active_.size());
  InPieces(active_.size(), NodesEach(), [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const int z = active_[k];
      if (z == x || z == y) continue;
      const double fromX = values(x, z), fromY = values(y, z);
      if (Known(fromX) && Known(fromY)) differences[k] = {true, fromX - fromY};
    }
  });
  CommonPartners common;
  for (const Difference& difference : differences)
    if (difference.known) {
      ++common.count;
      common.sum += difference.value;
    }
  return common;
}

void NeighborJoining::CountCommonPartners(int a, int b) {
  commonTable_[Cell(std::min(a, b), std::max(a, b))] = CommonPartnersOf(a, b);
}

namespace {

TreeResult JoinOnce(DistanceMatrix matrix, const BuildOptions& options) {
  NeighborJoining joining(std::move(matrix), options);
  return TreeOf(joining, joining.Run());
}

// The given distances at double precision, each missing one replaced by
// its path length on `tree` (0 when negative), a few rows a piece: each
// row's path lengths from a walk of the tree from its taxon.
TriangularMatrix Filled(const DistanceMatrix& given, const Tree& tree, ThreadPool* pool) {
  const int n = given.size();
  const auto count = static_cast<std::size_t>(n);
  std::vector<int> leafOf(count);
  for (int t = 0; t < n; ++t) leafOf[static_cast<std::size_t>(t)] = tree.LeafOf(t);
  TriangularMatrix filled;
  std::vector<std::span<double>> rows(count);
  for (std::size_t i = 0; i < count; ++i) rows[i] = filled.NewRow(count - 1 - i);
  InPieces(pool, count, TriangleRowsEach(count),
           [&](std::size_t, std::size_t first, std::size_t last) {
             std::vector<double> fromLeaf;
             for (std::size_t i = first; i < last; ++i) {
               bool lengthsMade = false;
               for (std::size_t j = i + 1; j < count; ++j) {
                 double& cell = rows[i][j - i - 1];
                 cell = given(static_cast<int>(i), static_cast<int>(j));
                 if (cell >= 0) continue;
                 if (!lengthsMade) PathLengthsFrom(tree, leafOf[i], fromLeaf), lengthsMade = true;
                 cell = std::max(0.0, fromLeaf[static_cast<std::size_t>(leafOf[j])]);
               }
             }
           });
  return filled;
}

}  // namespace

namespace {

// MVR* leaves a tree whose path lengths are good estimates of the missing
// distances; with them in place, the complete matrix gives MVR its full
// information, and the second tree is more accurate than the first. With
// the distances' variances, the path lengths also steady the measured
// distances (CombineWithPaths). `kept`, when not null, is a copy of the
// matrix that the caller keeps, which the second round fills from instead
// of a copy of its own.
TreeResult Joined(DistanceMatrix matrix, const BuildOptions& options, const DistanceMatrix* kept) {
  if (options.method != Method::kFilledMinimumVariance) return JoinOnce(std::move(matrix), options);
  BuildOptions minimumVariance = options;
  minimumVariance.method = Method::kMinimumVariance;
  bool anyMissing = false;
  for (int i = 0; i < matrix.size() && !anyMissing; ++i)
    for (int j = i + 1; j < matrix.size() && !anyMissing; ++j) anyMissing = matrix.missing(i, j);
  if (!anyMissing) return JoinOnce(std::move(matrix), minimumVariance);
  // Both rounds, and the filling between them, share one pool when the
  // options give none.
  PoolOrOwn shared(options);
  ThreadPool* const filling = shared.Get();
  if (!options.pool) minimumVariance.pool = filling;
  // The first round works on the matrix itself; the second fills from a copy.
  std::optional<DistanceMatrix> copy;
  const DistanceMatrix& given = kept ? *kept : copy.emplace(matrix);
  // Progress runs once through both rounds, in as many steps as one.
  ProgressSteps progress(options.progress);
  const auto round = [&](int done) {
    BuildOptions roundOptions = minimumVariance;
    if (options.progress)
      roundOptions.progress = [&progress, done](int joined, int toJoin) {
        progress.Reached(done * toJoin + joined, 2 * toJoin);
      };
    return roundOptions;
  };
  TreeResult first = JoinOnce(std::move(matrix), round(0));
  if (!first.tree) return first;
  BuildOptions secondRound = round(1);
  CombinedWithPaths combined;
  if (options.variances) {
    combined = CombineWithPaths(given, *options.variances, *first.tree, filling);
    secondRound.variances = &combined.variances;
  } else {
    combined.distances = Filled(given, *first.tree, filling);
  }
  DistanceMatrix filled(given.names(), std::move(combined.distances), given.averaged());
  copy.reset();
  TreeResult second = JoinOnce(std::move(filled), secondRound);
  second.messages.insert(second.messages.begin(), first.messages.begin(), first.messages.end());
  return second;
}

}  // namespace

// The refinement reads a complete matrix: the given distances, each missing
// one filled with its path length on the tree built.
TreeResult JoinNeighbors(DistanceMatrix matrix, const BuildOptions& options) {
  if (options.refine == Refinement::kNone) return Joined(std::move(matrix), options, nullptr);
  PoolOrOwn shared(options);
  BuildOptions joining = options;
  if (!options.pool) joining.pool = shared.Get();
  DistanceMatrix given = matrix;
  TreeResult built = Joined(std::move(matrix), joining, &given);
  if (built.tree) {
    const TriangularMatrix complete = Filled(given, *built.tree, joining.pool);
    given = DistanceMatrix();
    built.tree = RefinedByNni(*built.tree, complete, joining.pool, kNniRounds);
  }
  return built;
}

// Their trees may have negative branch lengths, through which a path length
// can come out negative: it is taken over the tree that --negative-as-zero
// writes, so that no filled distance is negative.
FilledResult FillByJoining(DistanceMatrix matrix, const BuildOptions& options) {
  const int n = matrix.size();
  TreeResult built = JoinNeighbors(std::move(matrix), options);
  FilledResult result;
  static_cast<BuildReport&>(result) = std::move(built);
  if (!built.tree) return result;
  result.distances = PathLengthsNegativeAsZero(*built.tree, n);
  result.placed.assign(static_cast<std::size_t>(n), true);
  return result;
}

}  // namespace tritree
