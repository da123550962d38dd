#pragma once

#include <span>
#include <string>

#include "tritree/tree.h"

#pragma GCC visibility push(default)

namespace tritree {

// Rooting a tree: the tree is taken as unrooted, a root is put on one of
// its branches, and the rooted tree is given back. What holds for both
// ways below:
//
// - The old root, if it has two children, is dissolved: its two branches
//   become one, their lengths added. No node with one child remains; the
//   new root has two children, which split the branch it stands on.
// - Every path length between two leaves is kept (up to rounding where a
//   branch is split or joined), and a kNoLength branch stays without one.
// - Inner nodes' labels (Node::name, support values say) belong to the
//   branch above the node. When a branch is turned over, its label goes
//   with it to the node now below it; the two branches at the new root
//   both carry the label of the branch they were cut from. The old root's
//   own label, which belongs to no branch, is dropped; the branch that
//   replaces a dissolved root's two takes the first child's label, or the
//   second's when the first has none. The new root has no label and
//   length 0.
// - The leaves keep their order around the tree: the rooted tree lists
//   them in the same cyclic order as the original, so a drawing of it is
//   the old drawing turned. At each node, the children are the neighbours
//   that follow its new parent in the old order (its old parent standing
//   before its old children). The new root's first child is the part
//   that holds the old root, the second the part below the split branch
//   (for the branch of a dissolved root, the old root's first child first);
//   so a tree rooted where it already was comes back in the same order.
// - The nodes are in preorder, as Tree requires. Nothing is recursive:
//   trees of any depth are rooted.
// - A node with a single child, which no builder makes, is refused with
//   std::invalid_argument, and so is a tree whose finite lengths add up to
//   an infinite one where rooting adds them (the two branches at a
//   dissolved root, the longest path of RootAtMidpoint). A tree of fewer than two leaves comes back
//   unchanged from RootAtMidpoint.

// The root at the midpoint of the longest path between two leaves, on the
// branch where that path is half walked. When several paths are the
// longest, the pair of leaves is the one whose first leaf comes first in
// the tree's order (the order of Tree::leaves), and among those, whose
// second leaf comes first. When the midpoint falls on a node, the root
// goes on the branch that reaches the node from the first leaf's side, at
// the node's end: the node hangs from the root by a branch of length 0.
// Negative branch lengths (the joining methods keep them) are taken as
// they are: the longest path is the one of largest sum, and the midpoint
// is the place on it at half that sum from either end, where a branch of
// negative length is split into two negative parts. Throws
// std::invalid_argument when a branch has no length (Tree::kNoLength) or
// an infinite one.
Tree RootAtMidpoint(const Tree& tree);

// The root on the branch above the outgroup: the leaves named in `names`
// (every leaf of each name). When those leaves are on one side of a branch
// of the unrooted tree, the root is on that branch; otherwise the tree is
// first hung from its first leaf not among them, and the root goes on the
// branch above the smallest clade that then holds them all, so that they
// are all on one side of the root. The root splits its branch in half. Names may repeat. Throws
// std::invalid_argument when the list is empty, when the outgroup holds
// every leaf, or when names are not in the tree: then its text names each
// of them, quoted as messages quote names ("the outgroup names \"X\", \"Y\"
// are not in the tree"), so that a program can print it as it stands.
Tree RootWithOutgroup(const Tree& tree, std::span<const std::string> names);

}  // namespace tritree

#pragma GCC visibility pop
