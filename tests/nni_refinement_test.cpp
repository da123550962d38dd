// The refinement of a tree by interchanges under balanced minimum
// evolution: on a tree's own path lengths it finds that tree from wrong
// ones and gives its branch lengths back; through BuildTree, the same tree
// on any number of threads, and an additive matrix's tree kept with its
// lengths.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "methods/refine/nni_refinement.h"
#include "random_tree.h"
#include "tree_compare.h"
#include "tritree/build.h"
#include "tritree/newick.h"
#include "tritree/path_lengths.h"

namespace tritree {
namespace {

// Every path length scaled by up to `noise` either way, one pair in
// `missingEvery` left missing (none for 0).
DistanceMatrix Noisy(const RandomTree& tree, double noise, int missingEvery, std::mt19937& random) {
  std::vector<std::vector<double>> rows = tree.distance;
  std::uniform_real_distribution<double> factor(1 - noise, 1 + noise);
  std::uniform_int_distribution<int> pick(0, missingEvery > 0 ? missingEvery - 1 : 0);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      rows[i][j] = missingEvery > 0 && pick(random) == 0 ? -1 : rows[i][j] * factor(random);
      rows[j][i] = rows[i][j];
    }
  return DistanceMatrix::FromRows(tree.names, rows);
}

TreeResult Built(const DistanceMatrix& matrix, Method method, Refinement refine, unsigned threads = 1) {
  BuildOptions options;
  options.method = method;
  options.refine = refine;
  options.threads = threads;
  return BuildTree(matrix, options);
}

// From the joining tree of a very noisy matrix, far from the truth, the
// interchanges over the true tree's path lengths reach that tree (they
// are consistent: every other tree has one that shortens it), whose
// balanced branch lengths are its own.
TEST(NniRefinement, FindsTheTreeOfItsPathLengths) {
  for (int n : {4, 5, 12, 150}) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(n));
    const RandomTree grown = GrowRandomTree(n, 0.05, 1.0, random);
    const Tree truth = ReadNewick(grown.newick);
    const std::optional<Tree> start =
        Built(Noisy(grown, 0.6, 0, random), Method::kNeighborJoining, Refinement::kNone).tree;
    ASSERT_TRUE(start);
    if (n >= 12) {
      EXPECT_GT(RobinsonFoulds(*start, truth).differing, 0) << "n = " << n << ": the start is the truth";
    }
    TriangularMatrix lengths;
    for (int i = 0; i < n; ++i) {
      const std::span<double> row = lengths.NewRow(static_cast<std::size_t>(n - 1 - i));
      const std::vector<double>& from = grown.distance[static_cast<std::size_t>(i)];
      for (int j = i + 1; j < n; ++j) row[static_cast<std::size_t>(j - i - 1)] = from[static_cast<std::size_t>(j)];
    }
    const Tree refined = RefinedByNni(*start, lengths, nullptr, 1000);
    EXPECT_EQ(RobinsonFoulds(refined, truth).differing, 0) << "n = " << n << ": " << WriteNewick(refined);
    EXPECT_EQ(refined.leaves().size(), static_cast<std::size_t>(n));
    const TriangularMatrix got = PathLengths(refined, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) ASSERT_NEAR(got(i, j), lengths(i, j), 1e-4) << "n = " << n;
  }
}

// Trees the interchanges do not apply to come back as they are: fewer than
// four taxa, a root of two children, an inner node of three.
TEST(NniRefinement, LeavesOtherTreesAlone) {
  const std::vector<std::string> texts = {"(A:1,B:2,C:3);", "((A:1,B:1):1,(C:1,D:1):1);",
                                          "(A:1,B:1,(C:1,D:1,E:1):1);"};
  for (const std::string& text : texts) {
    const Tree tree = ReadNewick(text);
    const int n = static_cast<int>(tree.leaves().size());
    EXPECT_EQ(WriteNewick(RefinedByNni(tree, PathLengths(tree, n), nullptr, 20)), WriteNewick(tree)) << text;
  }
}

// Through BuildTree: the same tree on one thread and on several (the table
// then filled in pieces), complete matrix or not, for every method of the
// family; and from additive distances, the true tree with its lengths.
TEST(NniRefinement, BuildsTheSameTreeOnAnyThreads) {
  std::mt19937 random(7);
  const RandomTree grown = GrowRandomTree(400, 0.01, 0.2, random);
  for (int missingEvery : {0, 4}) {
    const DistanceMatrix matrix = Noisy(grown, 0.3, missingEvery, random);
    for (Method method : {Method::kNeighborJoining, Method::kBioNJ, Method::kMinimumVariance,
                          Method::kFilledMinimumVariance}) {
      const TreeResult one = Built(matrix, method, Refinement::kNni, 1);
      const TreeResult several = Built(matrix, method, Refinement::kNni, 5);
      ASSERT_TRUE(one.tree && several.tree);
      EXPECT_EQ(WriteNewick(*one.tree), WriteNewick(*several.tree))
          << NameOf(method) << ", one pair in " << missingEvery << " missing";
    }
  }
}

TEST(NniRefinement, KeepsTheTrueTreeOfAdditiveDistances) {
  std::mt19937 random(11);
  const RandomTree grown = GrowRandomTree(200, 0.01, 0.2, random);
  const Tree truth = ReadNewick(grown.newick);
  const DistanceMatrix matrix = DistanceMatrix::FromRows(grown.names, grown.distance);
  for (Method method : {Method::kNeighborJoining, Method::kFilledMinimumVariance}) {
    const std::optional<Tree> tree = Built(matrix, method, Refinement::kNni).tree;
    ASSERT_TRUE(tree);
    EXPECT_EQ(RobinsonFoulds(*tree, truth).differing, 0) << NameOf(method);
    const TriangularMatrix got = PathLengths(*tree, matrix.size());
    for (int i = 0; i < matrix.size(); ++i)
      for (int j = i + 1; j < matrix.size(); ++j)
        ASSERT_NEAR(got(i, j), grown.distance[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-4)
            << NameOf(method);
  }
}

}  // namespace
}  // namespace tritree
