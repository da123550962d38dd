// Distances read off a tree with positive branch lengths: the tree the
// builder prints must give back every one of them as a path length.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "random_tree.h"
#include "tritree/build.h"
#include "tritree/newick.h"
#include "tritree/path_lengths.h"

namespace tritree {
namespace {

TEST(TreeMetric, PrintedTreeReproducesEveryDistance) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    const int n = 150 + 50 * static_cast<int>(seed);
    const RandomTree truth = GrowRandomTree(n, 0.05, 2.0, random);
    const TreeResult result = BuildTriangleTree(DistanceMatrix::FromRows(truth.names, truth.distance));
    ASSERT_TRUE(result.tree);
    const Tree printed = ReadNewick(WriteNewick(*result.tree));
    std::map<std::string, int> leafOf;
    for (int leaf : printed.leaves()) leafOf[printed.node(leaf).name] = leaf;
    std::vector<double> lengths;
    std::vector<int> edges;
    for (int i = 0; i < n; ++i) {
      PathLengthsFrom(printed, leafOf.at(truth.names[i]), lengths);
      EdgeCountsFrom(printed, leafOf.at(truth.names[i]), edges);
      for (int j = i + 1; j < n; ++j) {
        const auto other = static_cast<std::size_t>(leafOf.at(truth.names[j]));
        // Each printed length is rounded to five decimals.
        ASSERT_NEAR(lengths[other], truth.distance[i][j], edges[other] * 5e-6 + 1e-9)
            << "seed " << seed << ", taxa " << i + 1 << " and " << j + 1;
      }
    }
  }
}

}  // namespace
}  // namespace tritree
