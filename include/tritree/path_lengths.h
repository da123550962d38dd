#pragma once

#include <vector>

#include "tritree/tree.h"
#include "tritree/triangular_matrix.h"

#pragma GCC visibility push(default)

namespace tritree {

// Path lengths on a tree: the sum of the branch lengths between two nodes.
// Every sum runs outward from its first node, branch by branch, so a path
// length is the same number whichever of these routines gives it. A branch
// with Tree::kNoLength makes every path through it a NaN.

// The length of the path from node `from` to each node of the tree, by
// node, in `lengths` (resized; its storage is reused from call to call).
// One pass over the tree.
void PathLengthsFrom(const Tree& tree, int from, std::vector<double>& lengths);

// The number of edges on the path from node `from` to each node, by node.
void EdgeCountsFrom(const Tree& tree, int from, std::vector<int>& edges);

// Every path length between taxa 0 to taxa - 1 of the tree, row i holding
// those from taxon i to the taxa after it. Throws std::out_of_range when
// one of them is not in the tree.
TriangularMatrix PathLengths(const Tree& tree, int taxa);

// The same, with every branch length no greater than 0 (-0 included) taken
// as 0, as NewickOptions::negativeLengthsAsZero writes it: the path
// lengths of the tree that --negative-as-zero writes, none of them
// negative.
TriangularMatrix PathLengthsNegativeAsZero(const Tree& tree, int taxa);

}  // namespace tritree

#pragma GCC visibility pop
