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

#include "tritree/newick.h"
#include "tritree/path_lengths.h"
#include "tritree/read.h"

using tritree::Tree;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: check_tree_metric MATRIX TREE\n", stderr);
    return 2;
  }
  std::ifstream treeFile(argv[2]);
  if (!treeFile) {
    std::fputs("check_tree_metric: cannot open the tree\n", stderr);
    return 2;
  }
  const tritree::DistanceMatrix matrix = tritree::ReadMatrixFile(argv[1]);
  const std::string text((std::istreambuf_iterator<char>(treeFile)), std::istreambuf_iterator<char>());
  const Tree tree = tritree::ReadNewick(text);
  std::map<std::string, int> leafOf;
  for (int leaf : tree.leaves()) leafOf[tree.node(leaf).name] = leaf;
  const int n = matrix.size();
  std::vector<int> node(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) {
    const auto found = leafOf.find(matrix.names()[static_cast<std::size_t>(t)]);
    if (found == leafOf.end()) {
      std::printf("taxon %s is not in the tree\n", matrix.names()[static_cast<std::size_t>(t)].c_str());
      return 1;
    }
    node[static_cast<std::size_t>(t)] = found->second;
  }
  double worst = 0;  // the largest deviation, in units of the allowed one
  long long compared = 0;
  std::vector<double> along;
  std::vector<int> edges;
  for (int i = 0; i < n; ++i) {
    tritree::PathLengthsFrom(tree, node[static_cast<std::size_t>(i)], along);
    tritree::EdgeCountsFrom(tree, node[static_cast<std::size_t>(i)], edges);
    for (int j = i + 1; j < n; ++j) {
      const double d = matrix(i, j);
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
