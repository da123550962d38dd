#pragma once

#include <random>
#include <vector>

#include "tritree/tree.h"

namespace tritree {

// Trees near a given one, for the tests and benchmarks of branch support.
// Each keeps the leaves' taxa and names.

// `moves` subtree prune-and-regraft moves: a random subtree (a leaf or an
// inner node's) cut off and put back on a random edge outside it, the node
// it leaves with one child removed.
Tree PrunedAndRegrafted(const Tree& tree, int moves, std::mt19937& random);

// The tree without the leaves whose taxa are listed, nodes left with one
// child removed (a root of one child gives its place to it).
Tree WithoutTaxa(const Tree& tree, const std::vector<int>& taxa);

// Each inner branch (not the root) contracted with probability `share`,
// its children taken by its parent: multifurcations.
Tree Contracted(const Tree& tree, double share, std::mt19937& random);

}  // namespace tritree
