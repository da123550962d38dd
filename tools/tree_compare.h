#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tritree/tree.h"

namespace tritree {

// Reads one Newick tree: nested lists with optional names, quoted names
// ('' stands for a quote) and optional ":length" on any node, ending with
// ';'. White space between tokens is skipped. Leaves are numbered as taxa
// in the order the text gives them. Throws std::invalid_argument for text
// that is not such a tree.
Tree ParseNewick(std::string_view text);

// The sum of the edge lengths on the path between two nodes, and the
// number of edges on it.
struct PathLength {
  double length;
  int edges;
};
PathLength PathBetween(const Tree& tree, int a, int b);

// The Robinson-Foulds distance of two unrooted trees over the leaf names
// that both hold: the number of non-trivial splits found in one tree but
// not in the other, and the largest that number can be for binary trees
// on that many taxa, 2 (m - 3).
struct SplitDistance {
  int differing;
  int largest;
  int commonTaxa;
  double Normalised() const { return largest > 0 ? double(differing) / largest : 0.0; }
};
SplitDistance RobinsonFoulds(const Tree& a, const Tree& b);

}  // namespace tritree
