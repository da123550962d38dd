#pragma once

#include <random>
#include <string>
#include <vector>

#include "tritree/tree.h"

namespace tritree {

// A random unrooted binary tree with known branch lengths, and what it
// implies between its leaves, for tests and benchmarks. Leaf i is named
// "t<i+1>".
struct RandomTree {
  std::vector<std::string> names;
  std::vector<std::vector<double>> distance;  // path lengths
  std::vector<std::vector<int>> edges;        // edges on each path
  std::string newick;
};

// Grows a tree from a star of three leaves by splitting, for each further
// leaf, the pendant edge of a leaf chosen uniformly (a Yule process), then
// gives every edge a length drawn uniformly from [shortest, longest).
RandomTree GrowRandomTree(int n, double shortest, double longest, std::mt19937& random);

// The same tree alone, without the O(n^2) path tables: leaf i carries taxon
// i and its name.
Tree GrowRandomTreeShape(int n, double shortest, double longest, std::mt19937& random);

}  // namespace tritree
