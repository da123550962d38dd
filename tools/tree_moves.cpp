/*
 * Edits trees through a mutable copy: each entry point loads the Tree into a Shape, relinks nodes
 * there and has Written build the result. Indices stay fixed during editing, since removed nodes
 * are only unlinked and flagged, so indices from the source tree remain usable until Written
 * renumbers. A node is moved by Detach and then Attach, which keeps the parent and child records
 * in agreement. Where a cut may leave an inner node with one child, Splice takes that node out.
 */
#include "tree_moves.h"

#include <algorithm>
#include <utility>

namespace tritree {
namespace {

// A tree being changed: each node's parent and children, nodes kept or not.
struct Shape {
  std::vector<Tree::Node> node;  // parent and children below are the truth
  std::vector<int> parent;
  std::vector<std::vector<int>> children;
  // Read when choosing nodes for a move; Written needs no check, as it reaches only what still
  // hangs from the root.
  std::vector<char> alive;
  int root = 0;

  // Takes node 0 as the root and expects every other node to have a parent.
  explicit Shape(const Tree& tree) {
    const auto n = static_cast<std::size_t>(tree.size());
    children.resize(n);
    for (int v = 0; v < tree.size(); ++v) {
      node.push_back(tree.node(v));
      parent.push_back(tree.parent(v));
      if (v > 0) children[static_cast<std::size_t>(tree.parent(v))].push_back(v);
    }
    alive.assign(n, 1);
  }

  // `v` must have a parent, so this can't be called on the root or on a node already detached. The
  // subtree below `v` stays attached to it.
  void Detach(int v) {
    auto& siblings = children[static_cast<std::size_t>(parent[static_cast<std::size_t>(v)])];
    siblings.erase(std::find(siblings.begin(), siblings.end(), v));
    parent[static_cast<std::size_t>(v)] = Tree::kNone;
  }
  // Doesn't unlink `v` from an earlier parent, so Detach comes first. `v` becomes the last child,
  // which can change the order of siblings.
  void Attach(int v, int to) {
    parent[static_cast<std::size_t>(v)] = to;
    children[static_cast<std::size_t>(to)].push_back(v);
  }
  // Removes inner node `v` if it has one child left, its child taking its place.
  void Splice(int v) {
    // A node with a taxon stays even with one child. The child keeps its own length.
    const auto at = static_cast<std::size_t>(v);
    if (children[at].size() != 1 || node[at].taxon != Tree::kNone) return;
    const int child = children[at][0];
    children[at].clear();
    alive[at] = 0;
    if (v == root) {
      parent[static_cast<std::size_t>(child)] = Tree::kNone;
      root = child;
      return;
    }
    const int up = parent[at];
    Detach(v);
    parent[static_cast<std::size_t>(child)] = Tree::kNone;
    Attach(child, up);
  }
  // All four vectors grow together, so one index serves them all. Growth can move their elements;
  // callers hold indices across this call, not references.
  int NewNode() {
    Tree::Node fresh;
    fresh.length = 1.0;
    node.push_back(fresh);
    parent.push_back(Tree::kNone);
    children.emplace_back();
    alive.push_back(1);
    return static_cast<int>(node.size()) - 1;
  }

  // In preorder from the root, children in their order.
  Tree Written() const {
    std::vector<Tree::Node> nodes;
    std::vector<std::pair<int, int>> stack{{root, Tree::kNone}};
    while (!stack.empty()) {
      const auto [v, up] = stack.back();
      stack.pop_back();
      Tree::Node written = node[static_cast<std::size_t>(v)];
      written.parent = up;
      const int index = static_cast<int>(nodes.size());
      nodes.push_back(std::move(written));
      const auto& below = children[static_cast<std::size_t>(v)];
      for (auto child = below.rbegin(); child != below.rend(); ++child) stack.emplace_back(*child, index);
    }
    // The root has no edge above it, but a node promoted by Splice still carries the length it
    // had.
    nodes[0].length = 0.0;
    return Tree(std::move(nodes));
  }
};

}  // namespace

// Cutting t2 from ((t1,t2),(t3,t4)) with t3 as target gives ((t4,(t3,t2)),t1): a joint takes the
// place of t3, and the old parent of t2 yields to t1. A move may also leave the topology as it
// was, for instance when the target is the only sibling of `cut`.
Tree PrunedAndRegrafted(const Tree& tree, int moves, std::mt19937& random) {
  Shape shape(tree);
  for (int move = 0; move < moves; ++move) {
    std::vector<int> nodes;
    // Collected afresh for each move, as the last one added a joint and may have removed a node.
    for (std::size_t v = 0; v < shape.alive.size(); ++v)
      if (shape.alive[v] && static_cast<int>(v) != shape.root) nodes.push_back(static_cast<int>(v));
    if (nodes.size() < 4) break;
    const int cut = nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
    // The edges outside the subtree of `cut`: those above nodes not below it.
    std::vector<char> below(shape.alive.size(), 0);
    std::vector<int> stack{cut};
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      below[static_cast<std::size_t>(v)] = 1;
      for (int child : shape.children[static_cast<std::size_t>(v)]) stack.push_back(child);
    }
    const int from = shape.parent[static_cast<std::size_t>(cut)];
    std::vector<int> targets;
    // The edge above `from` is left out: with two children there, regrafting onto it would only
    // rebuild the same topology.
    for (int v : nodes)
      if (!below[static_cast<std::size_t>(v)] && v != from) targets.push_back(v);
    if (targets.empty()) continue;
    const int target = targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(random)];
    shape.Detach(cut);
    // Read before `target` is detached, which clears its parent. `up` can be `from` itself, so
    // `from` is spliced only once the joint is in place.
    const int up = shape.parent[static_cast<std::size_t>(target)];
    const int joint = shape.NewNode();
    shape.Detach(target);
    shape.Attach(joint, up);
    shape.Attach(target, joint);
    shape.Attach(cut, joint);
    shape.Splice(from);
  }
  return shape.Written();
}

// A taxon with a leaf in the tree may be listed only once, since its leaf can be detached only
// once. Absent taxa are skipped, and so is a leaf that Splice has made the root.
Tree WithoutTaxa(const Tree& tree, const std::vector<int>& taxa) {
  Shape shape(tree);
  for (int taxon : taxa) {
    const int leaf = tree.LeafOf(taxon);
    if (leaf == Tree::kNone || leaf == shape.root) continue;
    const int up = shape.parent[static_cast<std::size_t>(leaf)];
    shape.Detach(leaf);
    shape.alive[static_cast<std::size_t>(leaf)] = 0;
    // Inner nodes left without children go too.
    int v = up;
    while (v != shape.root && shape.children[static_cast<std::size_t>(v)].empty() &&
           shape.node[static_cast<std::size_t>(v)].taxon == Tree::kNone) {
      // Saved first, because Detach clears the parent that the climb follows.
      const int next = shape.parent[static_cast<std::size_t>(v)];
      shape.Detach(v);
      shape.alive[static_cast<std::size_t>(v)] = 0;
      v = next;
    }
    shape.Splice(v);
  }
  return shape.Written();
}

// A `share` of 0 keeps every branch, while 1 leaves a star with all leaves under the root.
Tree Contracted(const Tree& tree, double share, std::mt19937& random) {
  Shape shape(tree);
  std::bernoulli_distribution contract(share);
  // From the last node back, so that each contracted node's children are
  // final when it goes.
  for (int v = tree.size() - 1; v > 0; --v) {
    // Leaves are passed over before the draw, so they use up no random numbers.
    if (tree.IsLeaf(v) || !contract(random)) continue;
    const int up = shape.parent[static_cast<std::size_t>(v)];
    // A copy, because Detach erases from the very list being walked.
    const std::vector<int> moved = shape.children[static_cast<std::size_t>(v)];
    for (int child : moved) {
      shape.Detach(child);
      shape.Attach(child, up);
    }
    shape.Detach(v);
    shape.alive[static_cast<std::size_t>(v)] = 0;
  }
  return shape.Written();
}

}  // namespace tritree
