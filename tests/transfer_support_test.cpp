// The transfer index of support/transfer_support.h: against the plain
// count of tests/reference/ on random, caterpillar, star and multifurcating
// trees, with and without the replicate's missing taxa, and on a case
// worked out by hand.

#include "support/transfer_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "random_tree.h"
#include "reference/reference_transfer.h"
#include "tritree/newick.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tree from nodes numbered in any order (parent[v] == -1 for the one
// root), renumbered in preorder, children in the order of their numbers.
Tree TreeOfParents(const std::vector<int>& parent, const std::vector<int>& taxon) {
  std::vector<std::vector<int>> children(parent.size());
  int root = -1;
  for (std::size_t v = 0; v < parent.size(); ++v) {
    if (parent[v] == -1) root = static_cast<int>(v);
    else children[static_cast<std::size_t>(parent[v])].push_back(static_cast<int>(v));
  }
  std::vector<Tree::Node> nodes;
  std::vector<std::pair<int, int>> stack{{root, Tree::kNone}};
  while (!stack.empty()) {
    const auto [v, above] = stack.back();
    stack.pop_back();
    Tree::Node node;
    node.parent = above;
    node.taxon = taxon[static_cast<std::size_t>(v)];
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(node);
    const std::vector<int>& below = children[static_cast<std::size_t>(v)];
    for (auto c = below.rbegin(); c != below.rend(); ++c) stack.emplace_back(*c, index);
  }
  return Tree(std::move(nodes));
}

// `tree` with its taxa renamed by `name` (taxon t becomes name[t]), each
// inner branch other than the root's children contracted with probability
// `contract`, and the leaves of taxa renamed -1 dropped (their parents
// kept, even when left with one child or none).
Tree Reshaped(const Tree& tree, const std::vector<int>& name, double contract, std::mt19937& random) {
  std::bernoulli_distribution drop(contract);
  std::vector<int> kept(static_cast<std::size_t>(tree.size()), -1);  // new number, or -1
  std::vector<int> parent, taxon;
  for (int v = 0; v < tree.size(); ++v) {
    const int t = tree.node(v).taxon == Tree::kNone ? Tree::kNone : name[static_cast<std::size_t>(tree.node(v).taxon)];
    if (tree.node(v).taxon != Tree::kNone && t == -1) continue;
    int above = tree.parent(v);
    while (above != Tree::kNone && kept[static_cast<std::size_t>(above)] == -1) above = tree.parent(above);
    const bool inner = !tree.IsLeaf(v) && v > 0 && tree.parent(v) > 0;
    if (inner && drop(random)) {
      kept[static_cast<std::size_t>(v)] = -1;
      continue;
    }
    kept[static_cast<std::size_t>(v)] = static_cast<int>(parent.size());
    parent.push_back(above == Tree::kNone ? -1 : kept[static_cast<std::size_t>(above)]);
    taxon.push_back(t);
  }
  return TreeOfParents(parent, taxon);
}

std::vector<int> Identity(int n) {
  std::vector<int> name(static_cast<std::size_t>(n));
  std::iota(name.begin(), name.end(), 0);
  return name;
}

// A caterpillar (t0, (t1, (t2, ...))) over the taxa in `order`.
Tree Caterpillar(const std::vector<int>& order) {
  std::vector<int> parent{-1}, taxon{Tree::kNone};
  int spine = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool last = i + 2 >= order.size();
    parent.push_back(spine);
    taxon.push_back(order[i]);
    if (!last) {
      parent.push_back(spine);
      taxon.push_back(Tree::kNone);
      spine = static_cast<int>(parent.size()) - 1;
    }
  }
  return TreeOfParents(parent, taxon);
}

Tree Star(const std::vector<int>& taxa) {
  std::vector<int> parent{-1}, taxon{Tree::kNone};
  for (int t : taxa) {
    parent.push_back(0);
    taxon.push_back(t);
  }
  return TreeOfParents(parent, taxon);
}

std::vector<double> Fast(const Tree& main, const Tree& replicate) {
  std::vector<double> out(static_cast<std::size_t>(main.size()), 0.0);
  TransferIndex(main).Compare(replicate, out);
  return out;
}

void ExpectSame(const std::vector<double>& expected, const std::vector<double>& got, const std::string& what) {
  ASSERT_EQ(expected.size(), got.size()) << what;
  for (std::size_t v = 0; v < got.size(); ++v) {
    if (std::isnan(expected[v])) {
      ASSERT_TRUE(std::isnan(got[v])) << what << ", node " << v << ": " << got[v] << " for NaN";
    } else {
      ASSERT_NEAR(expected[v], got[v], 1e-12) << what << ", node " << v;
    }
  }
}

TEST(TransferIndex, HandCase) {
  // Main ((a,b),(c,(d,e)),f), replicate ((a,c),(b,(d,e)),f). {a,b}: p = 2,
  // no replicate branch is {a,b} or {c,d,e,f}, leaf a is one move away: 0.
  // {c,d,e}: p = 3, {d,e} is one move away and nothing closer: 1 - 1/2.
  // {d,e}: in the replicate, 1. Without c in the replicate, (a,(b,(d,e)),f):
  // {a,b} against {d,e,f} still one move from leaf a: 0; {c,d,e} becomes
  // {d,e}, there: 1.
  NewickReadOptions names;
  names.taxa = {"a", "b", "c", "d", "e", "f"};
  const Tree main = ReadNewick("((a,b),(c,(d,e)),f);", names);
  ASSERT_EQ(main.size(), 10);
  ASSERT_EQ(main.node(2).taxon, 0);
  ASSERT_EQ(main.node(6).parent, 4);
  const std::vector<double> full{kNaN, 0.0, kNaN, kNaN, 0.5, kNaN, 1.0, kNaN, kNaN, kNaN};
  const std::vector<double> withoutC{kNaN, 0.0, kNaN, kNaN, 1.0, kNaN, 1.0, kNaN, kNaN, kNaN};
  const TransferIndex index(main);
  for (const auto& [replicate, expected] :
       {std::pair{"((a,c),(b,(d,e)),f);", full}, std::pair{"(a,(b,(d,e)),f);", withoutC}}) {
    std::vector<double> out(10);
    index.Compare(ReadNewick(replicate, names), out);
    ExpectSame(expected, out, replicate);
    ExpectSame(expected, reference::TransferIndices(main, ReadNewick(replicate, names)), replicate);
  }
}

TEST(TransferIndex, SameAsReferenceOnRandomTrees) {
  // Each case: the main tree's and the replicate's chance to lose each
  // inner branch, and the share of taxa the replicate lacks.
  struct Case {
    double mainContract, replicateContract, missing;
  };
  const Case cases[] = {{0, 0, 0}, {0, 0, 0.3}, {0.5, 0, 0}, {0, 0.6, 0.2}, {0.4, 0.4, 0.5}};
  for (int n : {4, 5, 6, 7, 9, 16, 40, 150, 600, 2000}) {
    for (const Case& c : cases) {
      std::mt19937 random(static_cast<unsigned>(n * 31 + static_cast<int>(c.missing * 10 + c.mainContract * 100)));
      const Tree main = Reshaped(GrowRandomTreeShape(n, 1, 2, random), Identity(n), c.mainContract, random);
      const TransferIndex index(main);
      // The replicate's taxa: a random subset of at least one, in random places.
      std::vector<int> taxa = Identity(n);
      std::shuffle(taxa.begin(), taxa.end(), random);
      const int m = std::max(1, static_cast<int>(std::lround(n * (1 - c.missing))));
      taxa.resize(static_cast<std::size_t>(m));
      const Tree grown = m >= 3 ? GrowRandomTreeShape(m, 1, 2, random) : Star(Identity(m));
      // An unrelated replicate, and main itself with a few taxa swapped
      // (most branches then found, at small distances).
      std::vector<int> swapped = Identity(n);
      for (int k = 0; k < std::max(1, n / 20); ++k)
        std::swap(swapped[random() % static_cast<unsigned>(n)], swapped[random() % static_cast<unsigned>(n)]);
      for (int t = 0; t < n; ++t)
        if (std::find(taxa.begin(), taxa.end(), swapped[static_cast<std::size_t>(t)]) == taxa.end())
          swapped[static_cast<std::size_t>(t)] = -1;
      const Tree replicates[] = {Reshaped(grown, taxa, c.replicateContract, random),
                                 Reshaped(main, swapped, c.replicateContract, random)};
      for (const Tree& replicate : replicates) {
        std::vector<double> out(static_cast<std::size_t>(main.size()));
        index.Compare(replicate, out);
        ExpectSame(reference::TransferIndices(main, replicate), out,
                   "n " + std::to_string(n) + ", missing " + std::to_string(c.missing) + ", contracted " +
                       std::to_string(c.mainContract) + "/" + std::to_string(c.replicateContract));
      }
    }
  }
}

TEST(TransferIndex, IdenticalStarAndCaterpillarReplicates) {
  std::mt19937 random(7);
  for (int n : {4, 5, 12, 300}) {
    const Tree main = Reshaped(GrowRandomTreeShape(n, 1, 2, random), Identity(n), 0.2, random);
    std::vector<int> order = Identity(n);
    std::shuffle(order.begin(), order.end(), random);
    const std::vector<double> same = Fast(main, main);
    const std::vector<double> star = Fast(main, Star(order));
    int judged = 0;
    for (std::size_t v = 0; v < same.size(); ++v) {
      if (std::isnan(same[v])) continue;
      ++judged;
      EXPECT_EQ(same[v], 1.0) << "n " << n << ", node " << v;
      // A star has only leaf branches: every split is p - 1 moves away.
      EXPECT_EQ(star[v], 0.0) << "n " << n << ", node " << v;
    }
    EXPECT_GT(judged, 0);
    ExpectSame(reference::TransferIndices(main, Caterpillar(order)), Fast(main, Caterpillar(order)),
               "caterpillar replicate, n " + std::to_string(n));
    ExpectSame(reference::TransferIndices(Caterpillar(order), main), Fast(Caterpillar(order), main),
               "caterpillar main, n " + std::to_string(n));
  }
}

TEST(TransferIndex, RestrictedToTheReplicatesTaxa) {
  // The main tree pruned to some of its taxa: every split that stays
  // nontrivial is found, however the pruning left the replicate's nodes.
  std::mt19937 random(11);
  const int n = 200;
  const Tree main = GrowRandomTreeShape(n, 1, 2, random);
  std::vector<int> name = Identity(n);
  for (int t = 0; t < n; t += 3) name[static_cast<std::size_t>(t)] = -1;
  const Tree pruned = Reshaped(main, name, 0, random);
  const std::vector<double> out = Fast(main, pruned);
  const std::vector<double> plain = reference::TransferIndices(main, pruned);
  ExpectSame(plain, out, "pruned");
  int judged = 0;
  for (double value : out)
    if (!std::isnan(value)) {
      ++judged;
      EXPECT_EQ(value, 1.0);
    }
  EXPECT_GT(judged, n / 2);
}

TEST(TransferIndex, DeepTrees) {
  // A caterpillar of 100,000 taxa against itself and against a star, on
  // the test's stack: no recursion over depth.
  const int n = 100000;
  const Tree spine = Caterpillar(Identity(n));
  const TransferIndex index(spine);
  std::vector<double> out(static_cast<std::size_t>(spine.size()));
  const Tree star = Star(Identity(n));
  for (const auto& [replicate, expected] : {std::pair{&spine, 1.0}, std::pair{&star, 0.0}}) {
    index.Compare(*replicate, out);
    int judged = 0;
    for (double value : out)
      if (!std::isnan(value)) {
        ++judged;
        ASSERT_EQ(value, expected);
      }
    EXPECT_EQ(judged, n - 3);
  }
}

TEST(TransferIndex, RefusesMismatchedInput) {
  NewickReadOptions names;
  names.taxa = {"a", "b", "c", "d", "e"};
  const Tree main = ReadNewick("((a,b),c,d);", names);
  const TransferIndex index(main);
  std::vector<double> out(static_cast<std::size_t>(main.size()));
  EXPECT_THROW(index.Compare(ReadNewick("((a,e),c,d);", names), out), std::invalid_argument);
  std::vector<double> shorter(out.size() - 1);
  EXPECT_THROW(index.Compare(main, shorter), std::invalid_argument);
}

TEST(TransferIndex, ManyThreadsAtOnce) {
  std::mt19937 random(5);
  const int n = 500;
  const Tree main = GrowRandomTreeShape(n, 1, 2, random);
  std::vector<Tree> replicates;
  for (int k = 0; k < 16; ++k) replicates.push_back(GrowRandomTreeShape(n, 1, 2, random));
  const TransferIndex index(main);
  std::vector<std::vector<double>> alone(replicates.size(), std::vector<double>(static_cast<std::size_t>(main.size())));
  std::vector<std::vector<double>> shared = alone;
  for (std::size_t k = 0; k < replicates.size(); ++k) index.Compare(replicates[k], alone[k]);
  ThreadPool pool(4);
  pool.ForEach(replicates.size(), [&](std::size_t k) { index.Compare(replicates[k], shared[k]); });
  for (std::size_t k = 0; k < replicates.size(); ++k) ExpectSame(alone[k], shared[k], "replicate " + std::to_string(k));
}

}  // namespace
}  // namespace tritree
