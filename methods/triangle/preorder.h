#pragma once

#include <span>
#include <vector>

namespace tritree {

// The tree as it grows, laid out in preorder from the root: every subtree
// fills the positions from its own to its own plus its size. The builder's
// passes over the whole tree (the path lengths from a new leaf, the second
// phase's bounds) then walk arrays in order instead of jumping between node
// records. Kept up to date by BuildStar and InsertLeaf; positions are
// 0-based, the root at 0.
class Preorder {
 public:
  // The star: `root` with three leaves hanging from it.
  void Start(int root, const int (&leaves)[3], const double (&lengths)[3], int nodes);

  // Hangs the new internal node w between v and v's parent, with v and the
  // new leaf x as its children; `length` gives the new edge lengths of w, v
  // and x.
  void Split(int v, int w, int x, double wLength, double vLength, double xLength);

  int count() const { return static_cast<int>(node_.size()); }
  int node(int p) const { return node_[p]; }
  int parent(int p) const { return parent_[p]; }     // -1 for the root
  int size(int p) const { return size_[p]; }         // of the subtree
  double length(int p) const { return length_[p]; }  // of the edge to the parent
  int position(int v) const { return position_[v]; }

  // Whole tables by position, for passes that walk them in order.
  std::span<const int> nodes() const { return node_; }
  std::span<const int> parents() const { return parent_; }
  std::span<const int> sizes() const { return size_; }
  std::span<const double> lengths() const { return length_; }

 private:
  std::vector<int> node_, parent_, size_;
  std::vector<double> length_;
  std::vector<int> position_;  // by node number
};

}  // namespace tritree
