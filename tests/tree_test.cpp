// The library's interface: a build's result and report, the tree as a
// read-only structure, and the matrix type.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "square.h"
#include "tritree/build.h"
#include "tritree/path_lengths.h"
#include "tritree/tree.h"

namespace tritree {
namespace {

using testing::FiveTaxa;
using testing::Named;
using testing::Names;
using testing::Uniform;

TEST(BuildTriangleTree, GivesATreeWhosePathsAreTheDistances) {
  const DistanceMatrix matrix = Named(FiveTaxa());
  const TreeResult result = BuildTriangleTree(matrix);
  ASSERT_TRUE(result.tree);
  EXPECT_EQ(result.failure, Failure::kNone);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_TRUE(result.leftOut.empty());
  const Tree& tree = *result.tree;
  EXPECT_EQ(WriteNewick(tree), testing::kFiveTaxaTree);
  EXPECT_EQ(tree.size(), 8);
  EXPECT_EQ(tree.children(tree.root()).size(), 3u);
  EXPECT_EQ(tree.parent(tree.root()), Tree::kNone);
  EXPECT_EQ(tree.leaves().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const int leaf = tree.LeafOf(i);
    ASSERT_NE(leaf, Tree::kNone);
    EXPECT_TRUE(tree.IsLeaf(leaf));
    EXPECT_EQ(tree.node(leaf).name, Names(5)[i]);
    for (int j = 0; j < 5; ++j) {
      if (i == j) continue;
      EXPECT_DOUBLE_EQ(tree.PathLength(i, j), matrix(i, j)) << i << ", " << j;
    }
  }
  // The caller's copy is left as it was, and writing twice gives the same.
  EXPECT_EQ(matrix(3, 4), 5.5);
  EXPECT_EQ(WriteNewick(tree), WriteNewick(tree));
}

TEST(BuildTriangleTree, ReportsTaxaLeftOutAndFailures) {
  // Taxon 5 knows only one distance.
  testing::Square square = FiveTaxa();
  for (int t : {1, 2, 3}) square[4][t] = square[t][4] = -1;
  const TreeResult partial = BuildTriangleTree(Named(square));
  ASSERT_TRUE(partial.tree);
  EXPECT_EQ(partial.leftOut, std::vector<int>{4});
  EXPECT_EQ(partial.tree->LeafOf(4), Tree::kNone);
  EXPECT_EQ(partial.messages, (std::vector<Message>{{Message::Severity::kWarning,
                                                      Message::Kind::kTaxonLeftOut, {{4, "T5"}}}}));
  EXPECT_EQ(partial.messages[0].text(), "\"T5\" cannot be placed in the tree: too few of its distances are known");

  const TreeResult none = BuildTriangleTree(Named(Uniform(2, 1)));
  EXPECT_FALSE(none.tree);
  EXPECT_EQ(none.failure, Failure::kTooFewYtTaxa);
  EXPECT_EQ(none.messages, (std::vector<Message>{{Message::Severity::kError, Message::Kind::kTooFewYtTaxa, {}, 2}}));
}

TEST(Tree, RefusesNodesOutOfPreorder) {
  using Node = Tree::Node;
  EXPECT_THROW(Tree({Node{Tree::kNone, 0, Tree::kNone, ""}, Node{2, 1, 0, "a"}, Node{0, 1, 1, "b"}}),
               std::invalid_argument);
  EXPECT_THROW(Tree({Node{Tree::kNone, 0, Tree::kNone, ""}, Node{0, 1, 0, "a"}, Node{0, 1, 0, "b"}}),
               std::invalid_argument);
  const Tree tree({Node{Tree::kNone, 0, Tree::kNone, ""}, Node{0, 1, 0, "a"}, Node{0, 2, 1, "b"}});
  EXPECT_EQ(WriteNewick(tree), "(a:1.00000,b:2.00000);");
  EXPECT_EQ(tree.PathLength(0, 1), 3.0);
}

// ((a:1,b:2)x:4,c:8,(d:16)y:32): path lengths from a leaf, from an inner
// node and between every two taxa, each summed the same way.
TEST(PathLengths, FromOneNodeAndBetweenEveryTwoTaxa) {
  using Node = Tree::Node;
  const Tree tree({Node{Tree::kNone, 0, Tree::kNone, ""}, Node{0, 4, Tree::kNone, "x"}, Node{1, 1, 0, "a"},
                   Node{1, 2, 1, "b"}, Node{0, 8, 2, "c"}, Node{0, 32, Tree::kNone, "y"}, Node{5, 16, 3, "d"}});
  std::vector<double> lengths;
  std::vector<int> edges;
  PathLengthsFrom(tree, 2, lengths);
  EdgeCountsFrom(tree, 2, edges);
  EXPECT_EQ(lengths, (std::vector<double>{5, 1, 0, 3, 13, 37, 53}));
  EXPECT_EQ(edges, (std::vector<int>{2, 1, 0, 2, 3, 3, 4}));
  PathLengthsFrom(tree, 5, lengths);
  EXPECT_EQ(lengths, (std::vector<double>{32, 36, 37, 38, 40, 0, 16}));

  const TriangularMatrix all = PathLengths(tree, 4);
  ASSERT_EQ(all.size(), 4);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_EQ(all(i, j), tree.PathLength(i, j)) << i << ", " << j;
  EXPECT_EQ(all(0, 3), 53.0);
  EXPECT_THROW(PathLengths(tree, 5), std::out_of_range);
}

TEST(DistanceMatrix, AveragesPairsThatDifferAndChecksItsShape) {
  const DistanceMatrix m = DistanceMatrix::FromRows({"a", "b", "c"}, {{0, 1, -1}, {3, 0, -3}, {-1, -1, 9}});
  EXPECT_EQ(m.size(), 3);
  EXPECT_TRUE(m.averaged());
  EXPECT_EQ(m(0, 1), 2.0);
  EXPECT_TRUE(m.missing(0, 2));
  EXPECT_EQ(m(2, 1), -2.0);
  EXPECT_FALSE(DistanceMatrix::FromRows({"a", "b"}, {{0, 1}, {1, 0}}).averaged());
  EXPECT_THROW(DistanceMatrix::FromRows({"a", "b"}, {{0, 1}}), std::invalid_argument);
  EXPECT_THROW(DistanceMatrix({"a", "b"}, TriangularMatrix()), std::invalid_argument);
}

}  // namespace
}  // namespace tritree
