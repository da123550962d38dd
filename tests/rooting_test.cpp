// Rooting: where the root goes, what moves with the branches, and that the
// tree between its leaves stays the same tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "random_tree.h"
#include "tritree/newick.h"
#include "tritree/path_lengths.h"
#include "tritree/rooting.h"
#include "tritree/tree.h"

namespace tritree {
namespace {

std::string Midpoint(const std::string& newick) { return WriteNewick(RootAtMidpoint(ReadNewick(newick))); }
std::string Outgroup(const std::string& newick, const std::vector<std::string>& names) {
  return WriteNewick(RootWithOutgroup(ReadNewick(newick), names));
}

TEST(RootAtMidpoint, PutsTheRootHalfWayAlongTheLongestPath) {
  struct Case {
    const char* what;
    const char* tree;
    const char* rooted;
  };
  const Case cases[] = {
      {"on a pendant branch, leaves keeping their order", "(T1:1,T2:2,(T5:1,(T3:3,T4:4):0.5):0.5);",
       "((((T1:1.00000,T2:2.00000):0.50000,T5:1.00000):0.50000,T3:3.00000):0.50000,T4:3.50000);"},
      // A to D, A to E, B to D and B to E are all 4 long: A and D are taken,
      // and the midpoint is the node above C, which hangs from the root by 0.
      {"a caterpillar's tie, on a node", "(A:1,B:1,(C:1,(D:1,E:1):1):1);",
       "((A:1.00000,B:1.00000):1.00000,(C:1.00000,(D:1.00000,E:1.00000):1.00000):0.00000);"},
      {"a star, at its centre", "(A:1,B:2,C:3,D:3);", "((D:3.00000,A:1.00000,B:2.00000):0.00000,C:3.00000);"},
      {"a star of equal branches", "(A:1,B:1,C:1);", "((B:1.00000,C:1.00000):0.00000,A:1.00000);"},
      {"the root already there", "((A:1,B:3):2,(C:1,D:1):4);",
       "((A:1.00000,B:3.00000):2.00000,(C:1.00000,D:1.00000):4.00000);"},
      {"the old root's branch split anew", "((A:1,B:3):1,(C:1,D:1):5);",
       "((A:1.00000,B:3.00000):2.00000,(C:1.00000,D:1.00000):4.00000);"},
      {"two leaves", "(A:1,B:3);", "(A:2.00000,B:2.00000);"},
      // The longest sum is A to C, 3.5, past D's negative branch and
      // another; from two leaves -0.5 apart, the root is -0.25 from each.
      {"negative lengths taken as given", "(A:2,B:0.5,(C:2.5,D:-1):-1);",
       "((B:0.50000,(C:2.50000,D:-1.00000):-1.00000):0.25000,A:1.75000);"},
      {"a negative path", "(A:-1,B:0.5);", "(A:-0.25000,B:-0.25000);"},
      // A to B and P to Z are both 6 long, with midpoints on different
      // nodes: A and B are the earlier pair.
      {"a tie between two centres", "((A:3,B:3):-2,P:3,Z:3);",
       "((B:3.00000,(P:3.00000,Z:3.00000):-2.00000):0.00000,A:3.00000);"},
      {"one leaf", "(A:1)x;", "(A:1.00000)x;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Midpoint(c.tree), c.rooted) << c.what;
}

TEST(RootWithOutgroup, PutsTheRootAboveTheOutgroup) {
  struct Case {
    const char* what;
    const char* tree;
    std::vector<std::string> outgroup;
    const char* rooted;
  };
  const Case cases[] = {
      {"one taxon", "(T1:1,T2:2,(T5:1,(T3:3,T4:4):0.5):0.5);", {"T1"},
       "((T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000):0.50000,T1:0.50000);"},
      {"a clade of two", "(T1:1,T2:2,(T5:1,(T3:3,T4:4):0.5):0.5);", {"T4", "T3"},
       "(((T1:1.00000,T2:2.00000):0.50000,T5:1.00000):0.25000,(T3:3.00000,T4:4.00000):0.25000);"},
      {"the other side of the same branch", "(T1:1,T2:2,(T5:1,(T3:3,T4:4):0.5):0.5);", {"T1", "T2", "T5"},
       "(((T1:1.00000,T2:2.00000):0.50000,T5:1.00000):0.25000,(T3:3.00000,T4:4.00000):0.25000);"},
      {"names repeated", "(A:1,B:1,(C:1,D:1):2);", {"C", "D", "C"},
       "((A:1.00000,B:1.00000):1.00000,(C:1.00000,D:1.00000):1.00000);"},
      // T1 and T3 are on no branch's one side: hung from T2, the first leaf
      // outside them, everything else is the smallest clade holding both.
      {"not one clade", "(T1:1,T2:2,(T5:1,(T3:3,T4:4):0.5):0.5);", {"T1", "T3"},
       "(((T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000,T1:1.00000):1.00000,T2:1.00000);"},
      {"not one clade, around the old root", "((A:1,B:1):1,(C:1,D:1):1);", {"B", "C"},
       "((B:1.00000,(C:1.00000,D:1.00000):2.00000):0.50000,A:0.50000);"},
      {"the root already there", "((A:1,B:1):1,(C:1,D:1):3);", {"A", "B"},
       "((A:1.00000,B:1.00000):2.00000,(C:1.00000,D:1.00000):2.00000);"},
      {"no lengths", "(A,B,(C,D));", {"D"}, "(((A,B),C),D);"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outgroup(c.tree, c.outgroup), c.rooted) << c.what;
}

// A turned branch's label goes to the node now below it: t to the old
// root, s to the node that was t; the root's two branches are cut from s
// (or t). The old root's own label belongs to no branch and is dropped,
// and a dissolved root's branch keeps its first child's label (q), or its
// second's when the first has none (r).
TEST(Rooting, LabelsGoWithTheirBranches) {
  EXPECT_EQ(Outgroup("(A:1,B:1,((C:1,D:1)s:1,E:1)t:1)r;", {"C", "D"}),
            "((E:1.00000,(A:1.00000,B:1.00000)t:1.00000)s:0.50000,(C:1.00000,D:1.00000)s:0.50000);");
  EXPECT_EQ(Midpoint("(A:1,B:1,((C:1,D:1)s:1,E:1)t:5)r;"),
            "((A:1.00000,B:1.00000)t:3.00000,((C:1.00000,D:1.00000)s:1.00000,E:1.00000)t:2.00000);");
  EXPECT_EQ(Outgroup("(((A:1,B:1)p:1,C:1)q:1,(D:1,E:1)r:1)top;", {"A", "B"}),
            "((C:1.00000,(D:1.00000,E:1.00000)q:2.00000)p:0.50000,(A:1.00000,B:1.00000)p:0.50000);");
  EXPECT_EQ(Outgroup("(((A:1,B:1):1,C:1):1,(D:1,E:1)r:1);", {"A", "B"}),
            "((C:1.00000,(D:1.00000,E:1.00000)r:2.00000):0.50000,(A:1.00000,B:1.00000):0.50000);");
}

TEST(Rooting, RefusesWhatItCannotRoot) {
  const Tree tree = ReadNewick("(A:1,'B c':1,(C:1,D:1):2);");
  auto outgroupError = [&](const std::vector<std::string>& names) {
    try {
      RootWithOutgroup(tree, names);
    } catch (const std::invalid_argument& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(outgroupError({"A", "X"}), "the outgroup name \"X\" is not in the tree");
  EXPECT_EQ(outgroupError({"Y", "A", "X\n", "Y", "B"}), "the outgroup names \"Y\", \"X\\x0a\", \"B\" are not in the tree");
  EXPECT_EQ(outgroupError({"A", "B c", "C", "D"}), "the outgroup holds every taxon of the tree");
  EXPECT_EQ(outgroupError({}), "the outgroup names no taxon");
  EXPECT_EQ(outgroupError({"B c"}), "no error");

  auto midpointError = [](const char* newick) {
    try {
      RootAtMidpoint(ReadNewick(newick));
    } catch (const std::invalid_argument& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(midpointError("(A:1,B,C:1);"),
            "midpoint rooting needs a length on every branch; the branch above the taxon \"B\" has none");
  EXPECT_EQ(midpointError("(A:1,B:1,(C:1,D:1));"),
            "midpoint rooting needs a length on every branch; the branch above node 3 has none");
  EXPECT_EQ(midpointError("(A:1,B:1,((C:1,D:1):1):1);"),
            "the tree has a node with a single child (node 3), which rooting does not take");
  EXPECT_THROW(RootWithOutgroup(ReadNewick("((A:1,B:1):1);"), std::vector<std::string>{"A"}),
               std::invalid_argument);
  // Finite lengths whose sum is not: refused, never written as "inf" or
  // as a branch that lost its length.
  const char* kTooLong = "the tree's branch lengths add up past the largest number rooting can write";
  EXPECT_EQ(midpointError("(A:1,B:1,(C:1e308,D:1e308):1);"), kTooLong);
  EXPECT_EQ(midpointError("((A:1,B:1):1e308,(C:1,D:1):1e308);"), kTooLong);
  try {
    RootWithOutgroup(ReadNewick("((A:1,B:1):1e308,(C:1,D:1):1e308);"), std::vector<std::string>{"A"});
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), kTooLong);
  }
}

// What every rooting keeps and makes, checked on any tree: the same leaves
// and path lengths between them, a root of two children, no node with one.
void ExpectSameTreeRooted(const Tree& original, const Tree& rooted, int taxa) {
  ASSERT_EQ(rooted.leaves().size(), original.leaves().size());
  ASSERT_EQ(rooted.children(rooted.root()).size(), 2u);
  for (int v = 1; v < rooted.size(); ++v) ASSERT_NE(rooted.children(v).size(), 1u) << "node " << v;
  for (int t = 0; t < taxa; ++t)
    ASSERT_EQ(rooted.node(rooted.LeafOf(t)).name, original.node(original.LeafOf(t)).name);
  const TriangularMatrix before = PathLengths(original, taxa), after = PathLengths(rooted, taxa);
  for (int i = 0; i < taxa; ++i)
    for (int j = i + 1; j < taxa; ++j)
      ASSERT_NEAR(after(i, j), before(i, j), 1e-9 * (1 + std::fabs(before(i, j)))) << i << ", " << j;
}

// The greatest path length from the root to a leaf below each of its two
// children.
std::pair<double, double> Heights(const Tree& rooted) {
  std::vector<double> depth;
  PathLengthsFrom(rooted, rooted.root(), depth);
  const int second = rooted.children(rooted.root())[1];
  double first = -INFINITY, other = -INFINITY;
  for (int leaf : rooted.leaves()) {
    double& height = leaf < second ? first : other;
    height = std::max(height, depth[static_cast<std::size_t>(leaf)]);
  }
  return {first, other};
}

double LongestPath(const Tree& tree, int taxa) {
  const TriangularMatrix lengths = PathLengths(tree, taxa);
  double longest = -INFINITY;
  for (int i = 0; i < taxa; ++i)
    for (int j = i + 1; j < taxa; ++j) longest = std::max(longest, lengths(i, j));
  return longest;
}

// The leaves below node v, by name.
std::vector<std::string> NamesBelow(const Tree& tree, int v) {
  std::vector<std::string> names;
  for (int leaf : tree.leaves()) {
    int u = leaf;
    while (u != Tree::kNone && u != v) u = tree.parent(u);
    if (u == v) names.push_back(tree.node(leaf).name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Random trees, with negative branches too: the midpoint's two sides reach
// half the longest path each, and the outgroup (a clade of the tree, or
// taxa picked at random) comes out below one child of the root.
TEST(Rooting, KeepsEveryPathLengthOnRandomTrees) {
  std::mt19937 random(20270102);
  for (const int n : {4, 5, 9, 60, 400, 2000}) {
    for (const double shortest : {0.05, -0.5}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", shortest = " + std::to_string(shortest));
      const Tree tree = ReadNewick(GrowRandomTree(n, shortest, 1.0, random).newick);
      const Tree midpoint = RootAtMidpoint(tree);
      ExpectSameTreeRooted(tree, midpoint, n);
      const auto [first, second] = Heights(midpoint);
      const double half = LongestPath(tree, n) / 2;
      EXPECT_NEAR(first, half, 1e-9 * n);
      EXPECT_NEAR(second, half, 1e-9 * n);

      // A clade of the tree as it is written: the leaves below an inner node.
      int clade = tree.leaves()[tree.leaves().size() / 2];
      while (tree.parent(clade) != tree.root()) clade = tree.parent(clade);
      const std::vector<std::string> cladeNames = NamesBelow(tree, clade);
      const Tree rooted = RootWithOutgroup(tree, cladeNames);
      ExpectSameTreeRooted(tree, rooted, n);
      EXPECT_EQ(NamesBelow(rooted, rooted.children(0)[1]), cladeNames);

      std::vector<std::string> picked;
      for (int leaf : tree.leaves())
        if (random() % 3 == 0) picked.push_back(tree.node(leaf).name);
      if (picked.empty() || picked.size() == tree.leaves().size()) continue;
      std::sort(picked.begin(), picked.end());
      const Tree around = RootWithOutgroup(tree, picked);
      ExpectSameTreeRooted(tree, around, n);
      // Both children hold some of the picked taxa only where the picked
      // taxa are on no branch's one side; one child holds them all.
      const std::vector<std::string> lower = NamesBelow(around, around.children(0)[1]),
                                     upper = NamesBelow(around, around.children(0)[0]);
      EXPECT_TRUE(std::includes(lower.begin(), lower.end(), picked.begin(), picked.end()) ||
                  std::includes(upper.begin(), upper.end(), picked.begin(), picked.end()));
    }
  }
}

// A caterpillar 200,000 deep, rooted both ways without recursion; its path
// lengths from the two ends stay what they were.
TEST(Rooting, RootsADeepCaterpillar) {
  constexpr int kTaxa = 200000;
  // t0 and t1 at the top, then each inner node with a leaf and the next
  // inner node below it, down to the last two leaves.
  std::vector<Tree::Node> nodes{{}};
  auto add = [&](int parent, int taxon) {
    nodes.push_back({parent, taxon == Tree::kNone ? 0.5 : 1.0 + taxon % 3, taxon,
                     taxon == Tree::kNone ? "" : "t" + std::to_string(taxon)});
    return static_cast<int>(nodes.size()) - 1;
  };
  add(0, 0);
  add(0, 1);
  int parent = add(0, Tree::kNone);
  for (int t = 2; t < kTaxa - 2; ++t) {
    add(parent, t);
    parent = add(parent, Tree::kNone);
  }
  add(parent, kTaxa - 2);
  add(parent, kTaxa - 1);
  const Tree tree(std::move(nodes));
  const std::vector<std::string> outgroup{"t" + std::to_string(kTaxa - 1)};
  for (const Tree& rooted : {RootAtMidpoint(tree), RootWithOutgroup(tree, outgroup)}) {
    ASSERT_EQ(rooted.leaves().size(), static_cast<std::size_t>(kTaxa));
    ASSERT_EQ(rooted.children(rooted.root()).size(), 2u);
    for (const int end : {0, kTaxa - 1}) {
      std::vector<double> before, after;
      PathLengthsFrom(tree, tree.LeafOf(end), before);
      PathLengthsFrom(rooted, rooted.LeafOf(end), after);
      for (int t = 0; t < kTaxa; t += 997)
        ASSERT_NEAR(after[rooted.LeafOf(t)], before[tree.LeafOf(t)], 1e-6) << end << " to " << t;
    }
    EXPECT_FALSE(WriteNewick(rooted).empty());
  }
}

}  // namespace
}  // namespace tritree
