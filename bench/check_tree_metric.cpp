// check_tree_metric MATRIX TREE: checks that the Newick tree in the file TREE
// reproduces every known distance of MATRIX as a path length, to within the
// rounding of the printed branch lengths (half of 1e-5 per edge on the
// path). Meant for matrices that are exact tree metrics, which the program
// must rebuild exactly. Prints the largest deviation; exit status 0 when
// every distance is reproduced.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "matrix_reader.h"

namespace {

struct Tree {
  std::vector<int> parent;
  std::vector<double> length;
  std::vector<std::vector<int>> neighbours;
  std::map<std::string, int> leafOf;  // name to node
};

// The Newick text as written by the program: (A:1.0,(B:2.0,C:3.0):0.5);
Tree ParseNewick(const std::string& text) {
  Tree tree;
  std::vector<int> open;
  auto newNode = [&](int parent) {
    tree.parent.push_back(parent);
    tree.length.push_back(0);
    return static_cast<int>(tree.parent.size()) - 1;
  };
  int last = -1;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '(') {
      open.push_back(newNode(open.empty() ? -1 : open.back()));
      ++i;
    } else if (c == ')') {
      last = open.back();
      open.pop_back();
      ++i;
    } else if (c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == ':') {
      std::size_t used = 0;
      tree.length[static_cast<std::size_t>(last)] = std::stod(text.substr(i + 1, 40), &used);
      i += 1 + used;
    } else {
      const std::size_t end = text.find_first_of(":,();", i);
      last = newNode(open.back());
      tree.leafOf[text.substr(i, end - i)] = last;
      i = end;
    }
  }
  tree.neighbours.resize(tree.parent.size());
  for (std::size_t v = 0; v < tree.parent.size(); ++v) {
    if (tree.parent[v] < 0) continue;
    tree.neighbours[v].push_back(tree.parent[v]);
    tree.neighbours[static_cast<std::size_t>(tree.parent[v])].push_back(static_cast<int>(v));
  }
  return tree;
}

// Path lengths and edge counts from `from` to every node.
void Measure(const Tree& tree, int from, std::vector<double>& along, std::vector<int>& edges) {
  along.assign(tree.parent.size(), 0);
  edges.assign(tree.parent.size(), 0);
  std::vector<std::pair<int, int>> stack{{from, -1}};
  while (!stack.empty()) {
    const auto [v, came] = stack.back();
    stack.pop_back();
    for (int u : tree.neighbours[static_cast<std::size_t>(v)]) {
      if (u == came) continue;
      const int child = tree.parent[static_cast<std::size_t>(u)] == v ? u : v;
      along[static_cast<std::size_t>(u)] = along[static_cast<std::size_t>(v)] + tree.length[static_cast<std::size_t>(child)];
      edges[static_cast<std::size_t>(u)] = edges[static_cast<std::size_t>(v)] + 1;
      stack.emplace_back(u, v);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: check_tree_metric MATRIX TREE\n", stderr);
    return 2;
  }
  std::FILE* matrixFile = std::fopen(argv[1], "rb");
  std::ifstream treeFile(argv[2]);
  if (!matrixFile || !treeFile) {
    std::fputs("check_tree_metric: cannot open the input\n", stderr);
    return 2;
  }
  tritree::Matrix matrix = tritree::ReadMatrix(matrixFile);
  const std::string text((std::istreambuf_iterator<char>(treeFile)), std::istreambuf_iterator<char>());
  const Tree tree = ParseNewick(text);
  std::vector<int> node(static_cast<std::size_t>(matrix.n));
  for (int t = 0; t < matrix.n; ++t) {
    const auto found = tree.leafOf.find(matrix.names[static_cast<std::size_t>(t)]);
    if (found == tree.leafOf.end()) {
      std::printf("taxon %s is not in the tree\n", matrix.names[static_cast<std::size_t>(t)].c_str());
      return 1;
    }
    node[static_cast<std::size_t>(t)] = found->second;
  }
  double worst = 0;  // the largest deviation, in units of the allowed one
  long long compared = 0;
  std::vector<double> along;
  std::vector<int> edges;
  for (int i = 0; i < matrix.n; ++i) {
    Measure(tree, node[static_cast<std::size_t>(i)], along, edges);
    for (int j = i + 1; j < matrix.n; ++j) {
      const double d = matrix.distances(i, j);
      if (d < 0) continue;
      const auto v = static_cast<std::size_t>(node[static_cast<std::size_t>(j)]);
      const double allowed = edges[v] * 0.5e-5 + 1e-9 * (1 + d);
      worst = std::max(worst, std::fabs(along[v] - d) / allowed);
      ++compared;
    }
  }
  std::printf("%lld distances compared; largest deviation %.3f of the printed rounding\n", compared, worst);
  return worst <= 1 ? 0 : 1;
}
