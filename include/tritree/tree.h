#pragma once

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace tritree {

// A tree with branch lengths over some of a matrix's taxa, read-only. Nodes
// are numbered from 0 in preorder: the root is 0, every node comes before
// its children, and a node's children are listed in the order a Newick
// writer gives them. Leaves carry a taxon (its number in the matrix, from
// 0) and its name.
class Tree {
 public:
  static constexpr int kNone = -1;
  // The length of a branch that has none given (a Newick text may leave
  // lengths out): a NaN, so that any sum over it is a NaN too.
  static constexpr double kNoLength = std::numeric_limits<double>::quiet_NaN();

  struct Node {
    int parent = kNone;   // kNone for the root, else a smaller node number
    double length = 0.0;  // of the edge to the parent, or kNoLength; the
                          // builders give the root 0
    int taxon = kNone;    // kNone for an inner node
    std::string name;     // the taxon's name; for an inner node, its label
                          // (empty unless read from a text that has one)
  };

  Tree() = default;
  // Throws std::invalid_argument unless the nodes are in preorder as above
  // and each taxon is at most one leaf.
  explicit Tree(std::vector<Node> nodes);

  int size() const { return static_cast<int>(nodes_.size()); }
  int root() const { return 0; }
  const Node& node(int v) const { return nodes_[static_cast<std::size_t>(v)]; }
  int parent(int v) const { return node(v).parent; }
  double length(int v) const { return node(v).length; }
  bool HasLength(int v) const { return !std::isnan(length(v)); }
  std::span<const int> children(int v) const;
  bool IsLeaf(int v) const { return children(v).empty(); }

  // The leaves in preorder.
  const std::vector<int>& leaves() const { return leaves_; }
  // The leaf of a taxon, or kNone when the taxon is not in the tree.
  int LeafOf(int taxon) const;

  // The sum of the branch lengths on the path between two taxa of the tree;
  // throws std::out_of_range when one is not in it. One pass over the tree:
  // for many pairs, see tritree/path_lengths.h.
  double PathLength(int taxonA, int taxonB) const;

 private:
  std::vector<Node> nodes_;
  std::vector<int> childStart_;  // node v's children: childList_[childStart_[v]..childStart_[v + 1])
  std::vector<int> childList_;
  std::vector<int> leaves_;
  std::vector<int> leafOfTaxon_;
};

// The tree as one Newick line, without a newline: "(A:1.00000,(B:2.00000,
// C:3.00000):0.50000);". Every branch length has five decimals; a node
// with kNoLength gets none, and so does the root when its length is 0.
// With Quoting::kNeeded, a name, or an inner node's label, holding a
// blank, tab, newline, carriage return or one of ( ) [ ] ' : ; , is put in
// single quotes, its own quotes doubled, and other names are written as
// they stand; with Quoting::kAll, every non-empty leaf name is quoted so,
// which readers that give other characters a meaning (an underscore read
// as a blank, say) read back unchanged, while inner nodes' labels (a
// branch's support, say) are still quoted only when needed, as readers
// refuse a quoted label where they expect a number. ReadNewick
// (tritree/newick.h) reads either back. With negativeLengthsAsZero, a
// negative branch length, or -0, is written as 0.
struct NewickOptions {
  enum class Quoting { kNeeded, kAll };
  bool negativeLengthsAsZero = false;
  Quoting quoting = Quoting::kNeeded;
};
std::string WriteNewick(const Tree& tree, const NewickOptions& options = {});

}  // namespace tritree
#pragma GCC visibility pop
