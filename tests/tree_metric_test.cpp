// Distances read off a tree with positive branch lengths: the tree the
// builder prints must give back every one of them as a path length.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "square.h"
#include "triangle_tree.h"

namespace tritree {
namespace {

using testing::FromSquare;
using testing::Names;
using testing::Square;

// A tree as parent links; node 0 is the root.
struct Tree {
  std::vector<int> parent{-1};
  std::vector<double> length{0};
  std::vector<int> leafNode;  // leaf index -> node

  int Add(int parentNode, double edge) {
    parent.push_back(parentNode);
    length.push_back(edge);
    return static_cast<int>(parent.size()) - 1;
  }

  double PathLength(int a, int b) const {
    std::map<int, double> up;  // ancestors of a with their distance from a
    for (double s = 0; a >= 0; s += length[a], a = parent[a]) up[a] = s;
    double s = 0;
    while (!up.count(b)) s += length[b], b = parent[b];
    return s + up[b];
  }

  int EdgesOnPath(int a, int b) const {
    std::map<int, int> up;
    for (int k = 0; a >= 0; ++k, a = parent[a]) up[a] = k;
    int k = 0;
    while (!up.count(b)) ++k, b = parent[b];
    return k + up[b];
  }
};

// Random binary tree of n leaves: each new leaf splits a random edge.
Tree RandomTree(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> edge(0.05, 2.0);
  Tree t;
  for (int i = 0; i < 3; ++i) t.leafNode.push_back(t.Add(0, edge(random)));
  while (static_cast<int>(t.leafNode.size()) < n) {
    std::uniform_int_distribution<int> pick(1, static_cast<int>(t.parent.size()) - 1);
    const int below = pick(random);
    std::uniform_real_distribution<double> at(0.0, 1.0);
    const double cut = t.length[below] * (0.05 + 0.9 * at(random));
    const int middle = t.Add(t.parent[below], t.length[below] - cut);
    t.parent[below] = middle;
    t.length[below] = cut;
    t.leafNode.push_back(t.Add(middle, edge(random)));
  }
  return t;
}

// Reads a Newick line of unquoted names into a Tree.
Tree ParseNewick(const std::string& text, const std::vector<std::string>& names) {
  Tree t;
  std::map<std::string, int> leafOf;
  for (std::size_t i = 0; i < names.size(); ++i) leafOf[names[i]] = static_cast<int>(i);
  t.leafNode.assign(names.size(), -1);
  std::vector<int> open{0};
  int last = -1;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '(') {
      if (i > 0) open.push_back(t.Add(open.back(), 0));
      ++i;
    } else if (c == ')') {
      last = open.back();
      open.pop_back();
      ++i;
    } else if (c == ',' || c == ';') {
      ++i;
    } else if (c == ':') {
      char* end = nullptr;
      t.length[last] = std::strtod(text.c_str() + i + 1, &end);
      i = static_cast<std::size_t>(end - text.c_str());
    } else {
      const std::size_t stop = text.find(':', i);
      last = t.Add(open.back(), 0);
      t.leafNode[leafOf.at(text.substr(i, stop - i))] = last;
      i = stop;
    }
  }
  return t;
}

TEST(TreeMetric, PrintedTreeReproducesEveryDistance) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    const int n = 150 + 50 * static_cast<int>(seed);
    const Tree truth = RandomTree(n, random);
    Square square(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (i != j) square[i][j] = truth.PathLength(truth.leafNode[i], truth.leafNode[j]);
    std::string newick;
    ASSERT_EQ(TriangleTree(FromSquare(square), Names(n), n, newick), 1);
    const Tree printed = ParseNewick(newick, Names(n));
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const int a = printed.leafNode[i], b = printed.leafNode[j];
        // Each printed length is rounded to five decimals.
        const double allowed = printed.EdgesOnPath(a, b) * 5e-6 + 1e-9;
        ASSERT_NEAR(printed.PathLength(a, b), square[i][j], allowed)
            << "seed " << seed << ", taxa " << i + 1 << " and " << j + 1;
      }
    }
  }
}

}  // namespace
}  // namespace tritree
