// Nearest-neighbour interchanges under balanced minimum evolution.
//
// The balanced length of a tree (Pauplin; Desper & Gascuel 2002) weighs
// each distance δ(i, j) by 2^(1 - τ(i, j)), τ the number of edges between
// the two taxa. Seen from an edge, each side is a subtree hanging from the
// edge's end; the balanced average Δ(X, Y) between two subtrees that face
// away from each other weighs each leaf of X by 2^-depth, so that the
// average over a subtree is the mean of those over its two halves. An
// inner edge has four subtrees around it, A and B at one end, C and D at
// the other; the tree AB|CD is longer than AC|BD by
//     ¼ (Δ(A, B) + Δ(C, D) − Δ(A, C) − Δ(B, D)),
// and its balanced branch lengths are
//     inner edge:  ¼ (Δ(A, C) + Δ(B, D) + Δ(A, D) + Δ(B, C)) − ½ (Δ(A, B) + Δ(C, D))
//     leaf i, with B and C at its other end:  ½ (Δ(i, B) + Δ(i, C) − Δ(B, C)).
//
// Here the tree hangs from its root, and each edge is named by its lower
// node. The sides of two edges that face away from each other are either
// both below their edges (neither edge above the other), or, when one
// edge is above the other, the lower one's below and the upper one's
// above. One table holds Δ for every pair of edges, in rows by the
// postorder of the lower node: row r holds the pairs of the r-th edge with
// every edge before it in postorder.

#include "methods/refine/nni_refinement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "core/in_pieces.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tritree {
namespace {

// The table is filled by rows, about this many cells a piece.
constexpr std::size_t kTablePiece = std::size_t{1} << 16;
// An interchange is made when it shortens the tree by more than this share
// of the averages it compares: the table keeps them at single precision.
constexpr double kGainTolerance = 1e-6;

// The table's cells, mapped on their own on Linux rather than taken from
// malloc: glibc raises its threshold for mapping a block to the size of one
// it frees, and a bootstrap's replicates would then leave their tables
// scattered over the heap, which grows by several tables a thread. Huge
// pages when the system gives them, as for the triangles.
class TableCells {
 public:
  TableCells() = default;
  TableCells(const TableCells&) = delete;
  TableCells& operator=(const TableCells&) = delete;
  ~TableCells() { Release(); }

  // Room for `count` cells, their values undefined.
  float* Room(std::size_t count) {
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(float);
    if (bytes > bytes_) {
      Release();
#if defined(__linux__)
      void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped == MAP_FAILED) throw std::bad_alloc();
      madvise(mapped, bytes, MADV_HUGEPAGE);  // only advice
      cells_ = static_cast<float*>(mapped);
#else
      cells_ = static_cast<float*>(std::malloc(bytes));
      if (cells_ == nullptr) throw std::bad_alloc();
#endif
      bytes_ = bytes;
    }
    return cells_;
  }
  float* data() const { return cells_; }

 private:
  void Release() {
    if (cells_ == nullptr) return;
#if defined(__linux__)
    munmap(cells_, bytes_);
#else
    std::free(cells_);
#endif
    cells_ = nullptr;
    bytes_ = 0;
  }

  float* cells_ = nullptr;
  std::size_t bytes_ = 0;
};

class NniSearch {
 public:
  NniSearch(const Tree& tree, const TriangularMatrix& distances, ThreadPool* pool)
      : original_(tree), distances_(distances), pool_(pool) {
    const auto size = static_cast<std::size_t>(tree.size());
    parent_.resize(size);
    children_.resize(size);
    for (int v = 0; v < tree.size(); ++v) {
      parent_[static_cast<std::size_t>(v)] = tree.parent(v);
      const std::span<const int> below = tree.children(v);
      children_[static_cast<std::size_t>(v)].assign(below.begin(), below.end());
    }
  }

  // Whether the tree is one the interchanges apply to: four taxa or more,
  // a root of three children, every other inner node of two.
  bool Applies() const {
    if (original_.leaves().size() < 4 || children_[0].size() != 3) return false;
    for (std::size_t v = 1; v < children_.size(); ++v)
      if (!children_[v].empty() && children_[v].size() != 2) return false;
    return true;
  }

  Tree Run(int rounds) {
    FillTable();
    double length = TreeLength();
    for (int round = 0; round < rounds; ++round) {
      std::vector<Interchange> found = Interchanges();
      if (found.empty()) break;
      std::vector<Interchange> chosen = Compatible(found);
      const auto before = std::make_pair(parent_, children_);
      for (const Interchange& swap : chosen) Make(swap);
      FillTable();
      double after = TreeLength();
      if (after >= length && chosen.size() > 1) {
        std::tie(parent_, children_) = before;
        Make(found.front());
        FillTable();
        after = TreeLength();
      }
      if (after >= length) {
        std::tie(parent_, children_) = before;
        FillTable();
        break;
      }
      length = after;
    }
    return Written();
  }

 private:
  // The interchange at the edge above `node` that swaps its child `low`
  // with `high`, a child of its parent.
  struct Interchange {
    double gain;
    int node;
    int low;
    int high;
  };

  std::size_t Post(int v) const { return post_[static_cast<std::size_t>(v)]; }
  int Parent(int v) const { return parent_[static_cast<std::size_t>(v)]; }
  const std::vector<int>& Children(int v) const { return children_[static_cast<std::size_t>(v)]; }
  bool IsLeaf(int v) const { return Children(v).empty(); }
  static std::size_t RowStart(std::size_t row) { return row * (row - 1) / 2; }
  double Average(int x, int y) const {
    std::size_t a = Post(x), b = Post(y);
    if (a < b) std::swap(a, b);
    return table_.data()[RowStart(a) + b];
  }
  // The two edges at the upper end of the edge above `v` besides it: its
  // sibling, and its parent's edge or, below the root, its other sibling.
  std::pair<int, int> Across(int v) const {
    const int p = Parent(v);
    const std::vector<int>& at = Children(p);
    int others[2] = {0, 0};
    int k = 0;
    for (int c : at)
      if (c != v) others[k++] = c;
    if (p == 0) return {others[0], others[1]};
    return {others[0], p};
  }

  // The postorder of the edges, each one's first descendant in it, and the
  // rows by height (for the averages below an edge) and by depth (above).
  void Order() {
    const std::size_t size = parent_.size();
    post_.assign(size, 0);
    first_.assign(size, 0);
    nodeAt_.clear();
    std::vector<int> height(size, 0), depth(size, 0);
    std::vector<std::pair<int, std::size_t>> stack{{0, 0}};
    while (!stack.empty()) {
      auto& [v, next] = stack.back();
      const std::vector<int>& below = Children(v);
      if (next == 0) first_[static_cast<std::size_t>(v)] = nodeAt_.size();
      if (next < below.size()) {
        const int child = below[next++];
        depth[static_cast<std::size_t>(child)] = depth[static_cast<std::size_t>(v)] + 1;
        stack.push_back({child, 0});
        continue;
      }
      int& tallest = height[static_cast<std::size_t>(v)];
      for (int c : below) tallest = std::max(tallest, height[static_cast<std::size_t>(c)] + 1);
      if (v != 0) {
        post_[static_cast<std::size_t>(v)] = nodeAt_.size();
        nodeAt_.push_back(v);
      }
      stack.pop_back();
    }
    byHeight_.assign(size, {});
    byDepth_.assign(size, {});
    for (int v : nodeAt_) {
      byHeight_[static_cast<std::size_t>(height[static_cast<std::size_t>(v)])].push_back(v);
      if (!IsLeaf(v)) byDepth_[static_cast<std::size_t>(depth[static_cast<std::size_t>(v)])].push_back(v);
    }
  }

  template <class Fill>
  void ByLevels(const std::vector<std::vector<int>>& levels, const Fill& fill) {
    const std::size_t rowsEach = std::max<std::size_t>(1, kTablePiece / std::max<std::size_t>(nodeAt_.size(), 1));
    for (const std::vector<int>& level : levels)
      InPieces(pool_, level.size(), rowsEach, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) fill(level[k]);
      });
  }

  void FillTable() {
    Order();
    const std::size_t edges = nodeAt_.size();
    // Every cell is written below before it is read.
    table_.Room(edges * (edges - 1) / 2);
    // Pairs of edges neither above the other: in the row of the later
    // one, each earlier edge outside its subtree. Below an inner node, the
    // mean of its two children's rows; at a leaf, from the earlier edge's
    // children in the same row.
    ByLevels(byHeight_, [&](int x) {
      const std::size_t row = Post(x), outside = first_[static_cast<std::size_t>(x)];
      float* cells = table_.data() + RowStart(row);
      if (!IsLeaf(x)) {
        const std::size_t r1 = Post(Children(x)[0]), r2 = Post(Children(x)[1]);
        const float* one = table_.data() + RowStart(r1);
        const float* two = table_.data() + RowStart(r2);
        for (std::size_t c = 0; c < outside; ++c)
          cells[c] = static_cast<float>(0.5 * (static_cast<double>(one[c]) + two[c]));
        return;
      }
      const int taxon = original_.node(x).taxon;
      for (std::size_t c = 0; c < outside; ++c) {
        const int y = nodeAt_[c];
        if (IsLeaf(y)) {
          cells[c] = static_cast<float>(distances_(taxon, original_.node(y).taxon));
        } else {
          cells[c] = static_cast<float>(
              0.5 * (static_cast<double>(cells[Post(Children(y)[0])]) + cells[Post(Children(y)[1])]));
        }
      }
    });
    // Pairs of an edge with one below it: in the upper one's row, each edge
    // of its subtree, from the averages with the two edges across its
    // upper end (the rows above it come first).
    ByLevels(byDepth_, [&](int y) {
      const std::size_t row = Post(y);
      float* cells = table_.data() + RowStart(row);
      const auto [s, t] = Across(y);
      for (std::size_t c = first_[static_cast<std::size_t>(y)]; c < row; ++c) {
        const int x = nodeAt_[c];
        cells[c] = static_cast<float>(0.5 * (Average(x, s) + Average(x, t)));
      }
    });
  }

  // The averages around the inner edge above `node`: A and B below it, C
  // and D across its upper end.
  struct Around {
    int a, b, c, d;
    double ab, cd, ac, ad, bc, bd;
  };
  Around AroundEdge(int node) const {
    Around q;
    q.a = Children(node)[0];
    q.b = Children(node)[1];
    std::tie(q.c, q.d) = Across(node);
    q.ab = Average(q.a, q.b);
    q.cd = Average(q.c, q.d);
    q.ac = Average(q.a, q.c);
    q.ad = Average(q.a, q.d);
    q.bc = Average(q.b, q.c);
    q.bd = Average(q.b, q.d);
    return q;
  }

  double Length(int v) const {
    if (IsLeaf(v)) {
      const auto [s, t] = Across(v);
      return 0.5 * (Average(v, s) + Average(v, t) - Average(s, t));
    }
    const Around q = AroundEdge(v);
    return 0.25 * (q.ac + q.bd + q.ad + q.bc) - 0.5 * (q.ab + q.cd);
  }

  double TreeLength() const {
    double sum = 0;
    for (int v : nodeAt_) sum += Length(v);
    return sum;
  }

  // Every interchange that shortens the tree, the best first (ties by
  // node), at most one per edge.
  std::vector<Interchange> Interchanges() const {
    std::vector<Interchange> found;
    for (int v : nodeAt_) {
      if (IsLeaf(v)) continue;
      const Around q = AroundEdge(v);
      const double now = q.ab + q.cd;
      const double tolerance = kGainTolerance * (std::abs(q.ab) + std::abs(q.cd) + std::abs(q.ac) + std::abs(q.bd));
      // AC|BD: B swapped with C; BC|AD: A swapped with C.
      const double gainB = 0.25 * (now - q.ac - q.bd), gainA = 0.25 * (now - q.ad - q.bc);
      if (std::max(gainA, gainB) <= tolerance) continue;
      if (gainB >= gainA) found.push_back({gainB, v, q.b, q.c});
      else found.push_back({gainA, v, q.a, q.c});
    }
    std::sort(found.begin(), found.end(), [](const Interchange& x, const Interchange& y) {
      return x.gain != y.gain ? x.gain > y.gain : x.node < y.node;
    });
    return found;
  }

  // The interchanges in order that touch neither end of an edge of one
  // taken before them.
  std::vector<Interchange> Compatible(const std::vector<Interchange>& found) const {
    std::vector<bool> used(parent_.size(), false);
    std::vector<Interchange> chosen;
    for (const Interchange& swap : found) {
      const auto node = static_cast<std::size_t>(swap.node), above = static_cast<std::size_t>(Parent(swap.node));
      if (used[node] || used[above]) continue;
      used[node] = used[above] = true;
      chosen.push_back(swap);
    }
    return chosen;
  }

  void Make(const Interchange& swap) {
    const int upper = Parent(swap.node);
    std::vector<int>& below = children_[static_cast<std::size_t>(swap.node)];
    std::vector<int>& across = children_[static_cast<std::size_t>(upper)];
    *std::find(below.begin(), below.end(), swap.low) = swap.high;
    *std::find(across.begin(), across.end(), swap.high) = swap.low;
    parent_[static_cast<std::size_t>(swap.low)] = upper;
    parent_[static_cast<std::size_t>(swap.high)] = swap.node;
  }

  // The tree in preorder from the root, children in their order, with the
  // balanced branch lengths.
  Tree Written() const {
    std::vector<Tree::Node> nodes;
    nodes.reserve(parent_.size());
    std::vector<std::pair<int, int>> stack{{0, Tree::kNone}};
    while (!stack.empty()) {
      const auto [v, parent] = stack.back();
      stack.pop_back();
      Tree::Node node = original_.node(v);
      node.parent = parent;
      node.length = v == 0 ? 0.0 : Length(v);
      const int index = static_cast<int>(nodes.size());
      nodes.push_back(std::move(node));
      const std::vector<int>& below = Children(v);
      for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back({*it, index});
    }
    return Tree(std::move(nodes));
  }

  const Tree& original_;
  const TriangularMatrix& distances_;
  ThreadPool* const pool_;
  std::vector<int> parent_;
  std::vector<std::vector<int>> children_;
  std::vector<std::size_t> post_;   // by node; the root has none
  std::vector<std::size_t> first_;  // by node: the postorder of its first descendant
  std::vector<int> nodeAt_;         // by postorder
  std::vector<std::vector<int>> byHeight_, byDepth_;
  TableCells table_;
};

}  // namespace

Tree RefinedByNni(const Tree& tree, const TriangularMatrix& distances, ThreadPool* pool, int rounds) {
  NniSearch refinement(tree, distances, pool);
  if (!refinement.Applies()) return tree;
  return refinement.Run(rounds);
}

}  // namespace tritree
