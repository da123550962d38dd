// Neighbor joining and BioNJ: the engine against the plain joining kept in
// reference/ on complete matrices of every kind, ties included; the true
// tree from additive matrices, complete or with distances missing; small
// matrices worked out by hand; and quicktree's topology, where it is
// installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "matrix_generator.h"
#include "methods/joining/combined_with_paths.h"
#include "random_tree.h"
#include "reference/reference_joining.h"
#include "square.h"
#include "tree_compare.h"
#include "tritree/build.h"
#include "tritree/newick.h"
#include "tritree/path_lengths.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

using testing::Named;
using testing::Square;

constexpr Method kJoiningMethods[] = {Method::kNeighborJoining, Method::kBioNJ};
constexpr double kLengthTolerance = 1e-9;

TreeResult Build(const DistanceMatrix& matrix, Method method) {
  BuildOptions options;
  options.method = method;
  return BuildTree(matrix, options);
}

// The same nodes in the same order, with lengths within kLengthTolerance.
::testing::AssertionResult SameTree(const Tree& got, const Tree& expected) {
  const auto differ = [&](const std::string& what) {
    return ::testing::AssertionFailure() << what << "\n     got " << WriteNewick(got) << "\nexpected "
                                         << WriteNewick(expected);
  };
  if (got.size() != expected.size()) return differ("node counts differ");
  for (int v = 0; v < got.size(); ++v) {
    const Tree::Node& a = got.node(v);
    const Tree::Node& b = expected.node(v);
    if (a.parent != b.parent || a.taxon != b.taxon || a.name != b.name)
      return differ("node " + std::to_string(v) + " differs in place or taxon");
    if (!(std::fabs(a.length - b.length) <= kLengthTolerance))
      return differ("node " + std::to_string(v) + " has length " + std::to_string(a.length) + ", not " +
                    std::to_string(b.length));
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The engine against the plain joining on complete matrices.

struct Source {
  const char* name;
  Square (*make)(int n, std::uint64_t seed);
};

// A random tree's path lengths, each pair scaled by up to 5% either way.
Square NoisyRandomTree(int n, std::uint64_t seed) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  RandomTree tree = GrowRandomTree(n, 0.05, 2.0, random);
  std::uniform_real_distribution<double> factor(0.95, 1.05);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      tree.distance[i][j] *= factor(random);
      tree.distance[j][i] = tree.distance[i][j];
    }
  return tree.distance;
}

template <bench::Kind kind>
Square Generated(int n, std::uint64_t seed) {
  return bench::MatrixGenerator(n, kind, seed).Square();
}

// Distances 1 to 1 + 8 * 2^-22, exact in binary, so that Q values that
// differ in their last bits are really different; the generator's missing
// ones are set to 1.
Square NearTies(int n, std::uint64_t seed) {
  Square square = Generated<bench::Kind::kNearTies>(n, seed);
  for (auto& row : square)
    for (double& d : row)
      if (d < 0) d = 1;
  return square;
}

Square AllZero(int n, std::uint64_t) { return testing::Uniform(n, 0.0); }

const Source kCompleteSources[] = {
    {"noisy_random_tree", NoisyRandomTree},
    {"exact", Generated<bench::Kind::kExact>},
    {"tree", Generated<bench::Kind::kTree>},
    {"asymmetric", Generated<bench::Kind::kAsymmetric>},
    {"nonmetric", Generated<bench::Kind::kNonMetric>},
    {"ties_1_to_3", Generated<bench::Kind::kTies>},
    {"all_equal", Generated<bench::Kind::kAllEqual>},
    {"zero_edges", Generated<bench::Kind::kZeros>},
    {"zero_within_odd_and_even", Generated<bench::Kind::kFallback>},
    {"near_ties", NearTies},
    {"all_zero", AllZero},
    // Identical taxa: distance 0 within a group, the same distances to all
    // others, so that every pair of a group ties, and so do its pairs with
    // any other taxon.
    {"twins", Generated<bench::Kind::kTwins>},
    {"groups_of_8", Generated<bench::Kind::kDuplicates8>},
    {"groups_of_64", Generated<bench::Kind::kDuplicates64>},
    {"half_in_groups", Generated<bench::Kind::kHalfDuplicates>},
    {"zero_within_noisy_groups", Generated<bench::Kind::kGroupNoise>},
    {"two_values", Generated<bench::Kind::kTwoValues>},
};

struct Sizes {
  int smallest, largest;  // taxa
  int matrices;
};

// Many small matrices, where ties and the last joins dominate, and a few
// large ones, where a pruned pair search has the most to skip.
const Sizes kSizes[] = {{3, 12, 40}, {13, 60, 8}, {200, 300, 1}};

void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

class JoiningAgainstReference : public ::testing::TestWithParam<Source> {};

// Where rounding decided one of the reference's joins, the engine, summing
// in another order, may rightly decide the other way; those matrices are
// left out, and the rest must give the same tree.
TEST_P(JoiningAgainstReference, GivesThePlainJoiningsTree) {
  std::uint64_t seed = 0;
  int compared[2] = {0, 0};
  for (const Sizes& sizes : kSizes) {
    for (int k = 0; k < sizes.matrices; ++k, ++seed) {
      const auto spread = static_cast<std::uint64_t>(sizes.largest - sizes.smallest + 1);
      const int n = sizes.smallest + static_cast<int>(seed % spread);
      const DistanceMatrix matrix = Named(GetParam().make(n, seed));
      for (int m = 0; m < 2; ++m) {
        const Method method = kJoiningMethods[m];
        SCOPED_TRACE(::testing::Message() << NameOf(method) << " n=" << n << " seed=" << seed);
        const TreeResult result = Build(matrix, method);
        ASSERT_EQ(result.failure, Failure::kNone);
        ASSERT_TRUE(result.tree);
        const reference::JoinedTree expected = reference::JoinNeighbors(matrix, method);
        if (expected.closeCall) continue;
        ++compared[m];
        EXPECT_TRUE(SameTree(*result.tree, expected.tree));
      }
      if (HasFailure()) return;  // the first, smallest disagreement is enough to go on
    }
  }
  // Rounding must not have decided every matrix, or nothing was tested.
  EXPECT_GT(compared[0], 0);
  EXPECT_GT(compared[1], 0);
}

// A row of the pruned search holds its tied distances in id order, and is
// left at the first pair that ties the best one kept but ranks after it:
// many small matrices of a few distinct values, where such rows are the
// rule and where the pair that wins is often the last of its row.
TEST(TiedJoining, GivesThePlainJoiningsTree) {
  const Source tied[] = {{"ties_1_to_3", Generated<bench::Kind::kTies>},
                         {"two_values", Generated<bench::Kind::kTwoValues>},
                         {"twins", Generated<bench::Kind::kTwins>}};
  for (const Source& source : tied) {
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
      const int n = 5 + static_cast<int>(seed % 10);
      const DistanceMatrix matrix = Named(source.make(n, seed));
      for (const Method method : kJoiningMethods) {
        SCOPED_TRACE(::testing::Message() << source.name << " " << NameOf(method) << " n=" << n << " seed=" << seed);
        const TreeResult result = Build(matrix, method);
        ASSERT_TRUE(result.tree);
        const reference::JoinedTree expected = reference::JoinNeighbors(matrix, method);
        if (expected.closeCall) continue;
        ASSERT_TRUE(SameTree(*result.tree, expected.tree));
      }
    }
  }
}

// Three taxa at distance 0 from each other, the last far from the other
// two: its sum with either row sum of the first two rounds to the same
// value, so both of its pairs tie and the first taxon's wins by its id,
// though the first two taxa's own pair is no such tie. Both programs sum
// the same terms in the same order here, so the plain joining's tree is
// the one to give, though its check calls the tie close.
TEST(TiedJoining, AGroupAtDistanceZeroOffersItsPairThatTiesByRounding) {
  constexpr double kFar = 1e30;
  const Square square = {{0, 0, 0, 1, 1},       {0, 0, 0, 2, 2},       {0, 0, 0, kFar, kFar},
                         {1, 2, kFar, 0, 1},    {1, 2, kFar, 1, 0}};
  const DistanceMatrix matrix = Named(square);
  for (const Method method : kJoiningMethods) {
    SCOPED_TRACE(NameOf(method));
    const TreeResult result = Build(matrix, method);
    ASSERT_TRUE(result.tree);
    const Tree expected = reference::JoinNeighbors(matrix, method).tree;
    EXPECT_TRUE(SameTree(*result.tree, expected));
    EXPECT_EQ(result.tree->parent(result.tree->LeafOf(0)), result.tree->parent(result.tree->LeafOf(2)));
  }
}

INSTANTIATE_TEST_SUITE_P(Complete, JoiningAgainstReference, ::testing::ValuesIn(kCompleteSources),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Additive matrices: the true tree.

// The leaves named as in the random tree; its Newick read back.
struct Truth {
  RandomTree random;
  Tree tree;
};

Truth RandomTruth(int n, unsigned seed) {
  std::mt19937 random(seed);
  RandomTree grown = GrowRandomTree(n, 0.05, 2.0, random);
  Tree tree = ReadNewick(grown.newick);
  return {std::move(grown), std::move(tree)};
}

::testing::AssertionResult SameTopology(const Tree& got, const Truth& truth) {
  const SplitDistance distance = RobinsonFoulds(got, truth.tree);
  const int n = static_cast<int>(truth.random.names.size());
  if (distance.differing == 0 && distance.commonTaxa == n) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << distance.differing << " splits differ over " << distance.commonTaxa
                                       << " of " << n << " taxa\n   got " << WriteNewick(got) << "\n  true "
                                       << truth.random.newick;
}

::testing::AssertionResult PathsAreTheDistances(const Tree& got, const Truth& truth) {
  const int n = static_cast<int>(truth.random.names.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double path = got.PathLength(i, j);
      if (!(std::fabs(path - truth.random.distance[i][j]) <= kLengthTolerance))
        return ::testing::AssertionFailure() << "path " << i << "-" << j << " is " << path << ", distance "
                                             << truth.random.distance[i][j];
    }
  return ::testing::AssertionSuccess();
}

TEST(AdditiveMatrix, EveryMethodGivesTheTrueTree) {
  for (int n : {3, 4, 5, 8, 20, 60, 150}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const Truth truth = RandomTruth(n, seed);
      const DistanceMatrix matrix = DistanceMatrix::FromRows(truth.random.names, truth.random.distance);
      for (Method method : {Method::kTriangle, Method::kNeighborJoining, Method::kBioNJ, Method::kMinimumVariance,
                            Method::kFilledMinimumVariance}) {
        SCOPED_TRACE(::testing::Message() << NameOf(method) << " n=" << n << " seed=" << seed);
        const TreeResult result = Build(matrix, method);
        ASSERT_TRUE(result.tree);
        EXPECT_TRUE(SameTopology(*result.tree, truth));
        if (method == Method::kTriangle) continue;
        EXPECT_TRUE(PathsAreTheDistances(*result.tree, truth));
        if (method != Method::kNeighborJoining && method != Method::kBioNJ) continue;
        // The reference is only an oracle if it is right where the answer is known.
        const Tree plain = reference::JoinNeighbors(matrix, method).tree;
        EXPECT_TRUE(SameTopology(plain, truth));
        EXPECT_TRUE(PathsAreTheDistances(plain, truth));
      }
    }
  }
}

// A tenth of the distances removed at random, but never one between the two
// leaves of a cherry, which no method could join without it.
DistanceMatrix WithDistancesRemoved(const Truth& truth, std::mt19937& random) {
  Square square = truth.random.distance;
  std::bernoulli_distribution remove(0.1);
  const int n = static_cast<int>(square.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (truth.random.edges[i][j] > 2 && remove(random)) square[i][j] = square[j][i] = -1;
  return DistanceMatrix::FromRows(truth.random.names, square);
}

// The taxa below each node of a tree read from Newick, as numbered in the
// matrix.
std::vector<std::vector<int>> TaxaBelow(const Tree& tree, const std::vector<std::string>& names) {
  std::map<std::string, int> taxonOf;
  for (int t = 0; t < static_cast<int>(names.size()); ++t) taxonOf[names[t]] = t;
  std::vector<std::vector<int>> below(static_cast<std::size_t>(tree.size()));
  for (int v = tree.size() - 1; v >= 0; --v) {  // children before parents
    if (tree.IsLeaf(v)) below[v].push_back(taxonOf.at(tree.node(v).name));
    for (int child : tree.children(v)) below[v].insert(below[v].end(), below[child].begin(), below[child].end());
  }
  return below;
}

// The four subtrees around the edge above inner node v, by their taxa.
std::array<std::vector<int>, 4> SidesOfEdge(const Tree& tree, const std::vector<std::vector<int>>& below, int v) {
  const int p = tree.parent(v);
  std::array<std::vector<int>, 4> sides{below[tree.children(v)[0]], below[tree.children(v)[1]], {}, {}};
  std::vector<int> across;  // p's other neighbours
  for (int child : tree.children(p))
    if (child != v) across.push_back(child);
  sides[2] = below[across[0]];
  if (across.size() > 1) {
    sides[3] = below[across[1]];
  } else {
    std::vector<bool> inP(below[tree.root()].size(), false);
    for (int t : below[p]) inP[t] = true;
    for (int t : below[tree.root()])
      if (!inP[t]) sides[3].push_back(t);
  }
  return sides;
}

bool KnownQuartetAcross(const std::array<std::vector<int>, 4>& sides, const DistanceMatrix& matrix) {
  for (int a : sides[0])
    for (int b : sides[1]) {
      if (matrix.missing(a, b)) continue;
      for (int c : sides[2]) {
        if (matrix.missing(a, c) || matrix.missing(b, c)) continue;
        for (int d : sides[3])
          if (!matrix.missing(a, d) && !matrix.missing(b, d) && !matrix.missing(c, d)) return true;
      }
    }
  return false;
}

// Whether no other topology, whatever its branch lengths, reproduces the
// known distances: every inner edge of the true tree has a quartet of taxa,
// one from each of the four subtrees around it, with all six distances
// known. The four-point condition fixes such a quartet's split in any tree
// that fits them, and n - 3 quartets that each tell one edge apart are
// displayed by that tree alone.
bool TopologyDetermined(const Truth& truth, const DistanceMatrix& matrix) {
  const std::vector<std::vector<int>> below = TaxaBelow(truth.tree, truth.random.names);
  for (int v = 1; v < truth.tree.size(); ++v)
    if (!truth.tree.IsLeaf(v) && !KnownQuartetAcross(SidesOfEdge(truth.tree, below, v), matrix)) return false;
  return true;
}

// Where the known distances leave the true topology the only one that fits,
// the joining must find it. With a tenth missing, about one matrix in five
// qualifies. Among the others, each wrong tree looked into fit every known
// distance exactly, as the true one does: the data could not tell them apart.
TEST(AdditiveMatrix, JoiningWithMissingDistancesGivesTheTrueTopology) {
  constexpr int kWanted = 30;
  int tested = 0;
  for (unsigned seed = 1; seed <= 1000 && tested < kWanted; ++seed) {
    const int n = 20 + static_cast<int>(seed * 7 % 31);
    const Truth truth = RandomTruth(n, seed);
    std::mt19937 random(seed + 1000);
    const DistanceMatrix matrix = WithDistancesRemoved(truth, random);
    if (!TopologyDetermined(truth, matrix)) continue;
    ++tested;
    for (Method method : {Method::kNeighborJoining, Method::kBioNJ, Method::kMinimumVariance,
                          Method::kFilledMinimumVariance}) {
      SCOPED_TRACE(::testing::Message() << NameOf(method) << " n=" << n << " seed=" << seed);
      const TreeResult result = Build(matrix, method);
      ASSERT_TRUE(result.tree);
      EXPECT_TRUE(SameTopology(*result.tree, truth));
    }
  }
  EXPECT_EQ(tested, kWanted);
}

// ---------------------------------------------------------------------------
// Small matrices worked out by hand.

constexpr double kMissing = -1;

struct HandCase {
  const char* name;
  std::vector<std::string> taxa;
  Square square;
  const char* neighborJoining;  // the expected Newick of each method
  const char* bioNJ;
};

const HandCase kHandCases[] = {
    {"two taxa halve their distance", {"T1", "T2"}, {{0, 3}, {3, 0}},
     "(T1:1.50000,T2:1.50000);", "(T1:1.50000,T2:1.50000);"},
    {"three taxa meet at the centre", {"T1", "T2", "T3"}, {{0, 3, 5}, {3, 0, 6}, {5, 6, 0}},
     "(T1:1.00000,T2:2.00000,T3:4.00000);", "(T1:1.00000,T2:2.00000,T3:4.00000);"},
    // With one distance missing, the taxon that knows both others sits at
    // the centre and each known distance is kept whole.
    {"three taxa, T2-T3 missing", {"T1", "T2", "T3"}, {{0, 3, 5}, {3, 0, kMissing}, {5, kMissing, 0}},
     "(T1:0.00000,T2:3.00000,T3:5.00000);", "(T1:0.00000,T2:3.00000,T3:5.00000);"},
    {"three taxa, T1-T2 missing", {"T1", "T2", "T3"}, {{0, kMissing, 5}, {kMissing, 0, 3}, {5, 3, 0}},
     "(T1:5.00000,T2:3.00000,T3:0.00000);", "(T1:5.00000,T2:3.00000,T3:0.00000);"},
    // At four nodes a pair and the other two always tie on Q, both being
    // minus the four distances across: here -5.2 for T1-T3 and T2-T4. The
    // shorter pair, T1-T3, is joined, however the decimals round in binary.
    // BioNJ weighs T1 by 1/2 + 2.8 / 4, clamped to 1.
    {"four taxa, the last join a tie", {"T1", "T2", "T3", "T4"},
     {{0, 0.8, 1.0, 0.4}, {0.8, 0, 2.4, 1.3}, {1.0, 2.4, 0, 1.6}, {0.4, 1.3, 1.6, 0}},
     "(T2:0.95000,T4:0.35000,(T1:-0.20000,T3:1.20000):0.15000);",
     "(T2:0.85000,T4:0.45000,(T1:-0.20000,T3:1.20000):0.15000);"},
    // Not additive: T1-T2 is joined first (Q = -51 against -50 for T4-T5),
    // BioNJ weighing T1 by 1/2 + (2 + 1 + 3) / 30 = 0.7. At four nodes the
    // two complementary pairs tie on Q and the shorter one, T4-T5, wins.
    {"five taxa, complete", {"T1", "T2", "T3", "T4", "T5"},
     {{0, 5, 8, 9, 8}, {5, 0, 10, 10, 11}, {8, 10, 0, 8, 7}, {9, 10, 8, 0, 3}, {8, 11, 7, 3, 0}},
     "(T3:3.50000,(T1:1.50000,T2:3.50000):3.00000,(T4:1.75000,T5:1.25000):2.50000);",
     "(T3:3.46500,(T1:1.50000,T2:3.50000):3.03500,(T4:1.85000,T5:1.15000):2.50000);"},
    // The caterpillar (A:8,B:9,(C:1,(D:9,(E:9,F:3):2):4):1) without A-E and
    // C-D. D-F has the best Q but the quartets favour E-F, which is joined;
    // every length comes back.
    {"caterpillar without A-E and C-D", {"A", "B", "C", "D", "E", "F"},
     {{0, 17, 10, 22, kMissing, 18},
      {17, 0, 11, 23, 25, 19},
      {10, 11, 0, kMissing, 16, 10},
      {22, 23, kMissing, 0, 20, 14},
      {kMissing, 25, 16, 20, 0, 12},
      {18, 19, 10, 14, 12, 0}},
     "(A:8.00000,B:9.00000,(C:1.00000,(D:9.00000,(E:9.00000,F:3.00000):2.00000):4.00000):1.00000);",
     "(A:8.00000,B:9.00000,(C:1.00000,(D:9.00000,(E:9.00000,F:3.00000):2.00000):4.00000):1.00000);"},
    // The same with A-B 18, B-F 20, D-E 19 and C-F 11: the same joins; BioNJ
    // weighs by 0.291667, 0.345506 and 0.822683, which moves only A and B
    // (8.441973 and 9.558027).
    {"caterpillar, not additive", {"A", "B", "C", "D", "E", "F"},
     {{0, 18, 10, 22, kMissing, 18},
      {18, 0, 11, 23, 25, 20},
      {10, 11, 0, kMissing, 16, 11},
      {22, 23, kMissing, 0, 19, 14},
      {kMissing, 25, 16, 19, 0, 12},
      {18, 20, 11, 14, 12, 0}},
     "(A:8.37500,B:9.62500,(C:1.25000,(D:8.75000,(E:8.50000,F:3.50000):1.75000):4.50000):0.25000);",
     "(A:8.44197,B:9.55803,(C:1.25000,(D:8.75000,(E:8.50000,F:3.50000):1.75000):4.50000):0.25000);"},
    // Known distances T1-T2 4, T2-T3 3, T2-T4 5, T4-T5 2 only: no three taxa
    // know each other, so each step joins the shortest known pair at half
    // its distance (T4-T5, then T2-T3), and every known distance is a path.
    {"no three taxa know each other", {"T1", "T2", "T3", "T4", "T5"},
     {{0, 4, kMissing, kMissing, kMissing},
      {4, 0, 3, 5, kMissing},
      {kMissing, 3, 0, kMissing, kMissing},
      {kMissing, 5, kMissing, 0, 2},
      {kMissing, kMissing, kMissing, 2, 0}},
     "(T1:2.50000,(T4:1.00000,T5:1.00000):2.50000,(T2:1.50000,T3:1.50000):0.00000);",
     "(T1:2.50000,(T4:1.00000,T5:1.00000):2.50000,(T2:1.50000,T3:1.50000):0.00000);"},
};

bool Complete(const Square& square) {
  for (const auto& row : square)
    for (double d : row)
      if (d < 0) return false;
  return true;
}

TEST(JoiningByHand, GivesTheTreeWorkedOut) {
  for (const HandCase& c : kHandCases) {
    const DistanceMatrix matrix = DistanceMatrix::FromRows(c.taxa, c.square);
    for (Method method : kJoiningMethods) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << NameOf(method));
      const char* expected = method == Method::kBioNJ ? c.bioNJ : c.neighborJoining;
      const TreeResult result = Build(matrix, method);
      EXPECT_EQ(result.failure, Failure::kNone);
      ASSERT_TRUE(result.tree);
      EXPECT_EQ(WriteNewick(*result.tree), expected);
      if (Complete(c.square)) {
        EXPECT_EQ(WriteNewick(reference::JoinNeighbors(matrix, method).tree), expected);
      }
    }
  }
}

// MVR weighs each partner by the inverse of its variances: on the
// caterpillar that is not additive, the same joins as neighbor joining and
// other lengths. Filling A-E and C-D from that tree and joining again gives
// the same topology, fitted to the completed matrix.
TEST(JoiningByHand, MinimumVarianceWeighsEachPartner) {
  const DistanceMatrix matrix = DistanceMatrix::FromRows(
      {"A", "B", "C", "D", "E", "F"}, {{0, 18, 10, 22, kMissing, 18},
                                       {18, 0, 11, 23, 25, 20},
                                       {10, 11, 0, kMissing, 16, 11},
                                       {22, 23, kMissing, 0, 19, 14},
                                       {kMissing, 25, 16, 19, 0, 12},
                                       {18, 20, 11, 14, 12, 0}});
  const TreeResult weighed = Build(matrix, Method::kMinimumVariance);
  ASSERT_TRUE(weighed.tree);
  EXPECT_EQ(WriteNewick(*weighed.tree),
            "(A:8.33393,B:9.66607,(C:1.22119,(D:8.73013,(E:8.50000,F:3.50000):1.76987):4.50894):0.28671);");
  const TreeResult filled = Build(matrix, Method::kFilledMinimumVariance);
  ASSERT_TRUE(filled.tree);
  EXPECT_EQ(RobinsonFoulds(*filled.tree, *weighed.tree).differing, 0);
}

// Variances given beside the matrix replace MVR's own, the distances
// themselves: given as the distances, they give MVR's tree bit for bit;
// given from sites shared (few for the pairs of E), another one, the same
// on any number of threads, for mvr and for mvr-fill, whose second round
// also leans on them (next test).
TEST(JoiningByHand, MinimumVarianceWeighsByTheVariancesGiven) {
  const std::vector<std::vector<double>> rows = {{0, 18, 10, 22, kMissing, 18},
                                                 {18, 0, 11, 23, 25, 20},
                                                 {10, 11, 0, kMissing, 16, 11},
                                                 {22, 23, kMissing, 0, 19, 14},
                                                 {kMissing, 25, 16, 19, 0, 12},
                                                 {18, 20, 11, 14, 12, 0}};
  const DistanceMatrix matrix = DistanceMatrix::FromRows({"A", "B", "C", "D", "E", "F"}, rows);
  const auto triangle = [&](auto variance) {
    SingleTriangularMatrix made;
    for (int i = 0; i < 6; ++i) {
      std::span<float> row = made.NewRow(static_cast<std::size_t>(5 - i));
      for (int j = i + 1; j < 6; ++j) row[static_cast<std::size_t>(j - i - 1)] = variance(i, j);
    }
    return made;
  };
  const SingleTriangularMatrix asDistances = triangle([&](int i, int j) { return static_cast<float>(rows[i][j]); });
  const SingleTriangularMatrix bySites = triangle([&](int i, int j) {
    const double d = rows[i][j];
    return d < 0 ? -1.0f : static_cast<float>(d * (1 + d) / (i == 4 || j == 4 ? 20.0 : 500.0));
  });
  for (Method method : {Method::kMinimumVariance, Method::kFilledMinimumVariance}) {
    SCOPED_TRACE(std::string(NameOf(method)));
    BuildOptions options;
    options.method = method;
    const std::string own = WriteNewick(*BuildTree(matrix, options).tree);
    if (method == Method::kMinimumVariance) {
      options.variances = &asDistances;
      EXPECT_EQ(WriteNewick(*BuildTree(matrix, options).tree), own);
    }
    options.variances = &bySites;
    const std::string weighed = WriteNewick(*BuildTree(matrix, options).tree);
    EXPECT_NE(weighed, own);
    for (unsigned threads : {2u, 5u}) {
      options.threads = threads;
      EXPECT_EQ(WriteNewick(*BuildTree(matrix, options).tree), weighed) << threads;
    }
  }
  // Other methods do not read them.
  BuildOptions bionj;
  bionj.method = Method::kBioNJ;
  const std::string own = WriteNewick(*BuildTree(matrix, bionj).tree);
  bionj.variances = &bySites;
  EXPECT_EQ(WriteNewick(*BuildTree(matrix, bionj).tree), own);
}

// mvr-fill's second round, with variances: each measured distance joined
// with its path length in the first tree by their inverse variances, the
// path length's variance ρp, a missing pair the path length. Worked by
// hand on the caterpillar of six taxa: B-F measured 6 too long from few
// sites (variance 100), A-F 12 too long with an infinite variance, A-B
// without a variance, A-E and C-D missing, every other pair its path
// length with the variance d/1000; so ρ, the geometric mean over the 11
// pairs with a finite variance, is exp((10 ln(1/1000) + ln(100/25))/11).
TEST(JoiningByHand, SecondRoundJoinsEachDistanceWithItsPathLength) {
  const Tree tree = ReadNewick("(A:8,B:9,(C:1,(D:9,(E:9,F:3):2):4):1);");
  const TriangularMatrix paths = PathLengths(tree, 6);
  std::vector<std::vector<double>> rows(6, std::vector<double>(6, 0.0));
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      if (i != j) rows[i][j] = paths(std::min(i, j), std::max(i, j));
  rows[1][5] = rows[5][1] = 25;                                   // B-F, 19 on the tree
  rows[0][5] = rows[5][0] = 30;                                   // A-F, 18 on the tree
  rows[0][4] = rows[4][0] = rows[2][3] = rows[3][2] = kMissing;  // A-E, C-D
  SingleTriangularMatrix variances;
  for (int i = 0; i < 6; ++i) {
    std::span<float> row = variances.NewRow(static_cast<std::size_t>(5 - i));
    for (int j = i + 1; j < 6; ++j) {
      float& v = row[static_cast<std::size_t>(j - i - 1)];
      v = static_cast<float>(rows[i][j] / 1000);
      if (rows[i][j] < 0 || (i == 0 && j == 1)) v = -1;
      if (i == 1 && j == 5) v = 100;
      if (i == 0 && j == 5) v = std::numeric_limits<float>::infinity();
    }
  }
  const DistanceMatrix given = DistanceMatrix::FromRows({"A", "B", "C", "D", "E", "F"}, rows);
  const CombinedWithPaths combined = CombineWithPaths(given, variances, tree, nullptr);
  const double ratio = std::exp((10 * std::log(1.0 / 1000) + std::log(100.0 / 25)) / 11);
  const double w = ratio * 19;
  EXPECT_NEAR(combined.distances(1, 5), (25 * w + 19 * 100) / (100 + w), 1e-9);
  EXPECT_NEAR(combined.variances(1, 5), 100 * w / (100 + w), 1e-6);
  EXPECT_EQ(combined.distances(0, 5), 18);  // an infinite variance: the path length
  EXPECT_NEAR(combined.variances(0, 5), ratio * 18, 1e-6);
  EXPECT_EQ(combined.distances(0, 4), 24);  // missing: the path length
  EXPECT_NEAR(combined.variances(0, 4), ratio * 24, 1e-6);
  EXPECT_EQ(combined.distances(2, 3), 14);
  EXPECT_EQ(combined.distances(0, 1), 17);  // no variance: as given, still without one
  EXPECT_LT(combined.variances(0, 1), 0);
  const double v = 10.0 / 1000, p = ratio * 10;  // C-F, on the tree
  EXPECT_NEAR(combined.distances(2, 5), 10, 1e-12);
  EXPECT_NEAR(combined.variances(2, 5), v * p / (v + p), 1e-9);
}

// On a tree's own distances, pairs missing, mvr-fill with variances gives
// the tree back (each path length is its distance), also when a variance
// is infinite or the largest float, as near saturation; on 400 taxa with
// noise, the second round's matrix is the same whatever the pool, cut in
// pieces or not.
TEST(JoiningByHand, SecondRoundWithVariancesKeepsATreeAndTheThreadsOut) {
  const Tree truth = ReadNewick("(A:8,B:9,(C:1,(D:9,(E:9,F:3):2):4):1);");
  const TriangularMatrix paths = PathLengths(truth, 6);
  std::vector<std::vector<double>> rows(6, std::vector<double>(6, 0.0));
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      if (i != j) rows[i][j] = paths(std::min(i, j), std::max(i, j));
  rows[0][4] = rows[4][0] = rows[2][3] = rows[3][2] = kMissing;
  SingleTriangularMatrix variances;
  for (int i = 0; i < 6; ++i) {
    std::span<float> row = variances.NewRow(static_cast<std::size_t>(5 - i));
    for (int j = i + 1; j < 6; ++j)
      row[static_cast<std::size_t>(j - i - 1)] = rows[i][j] < 0 ? -1.0f : static_cast<float>(rows[i][j] * (i + 1) / 100);
  }
  variances(1, 5) = std::numeric_limits<float>::infinity();
  variances(2, 4) = std::numeric_limits<float>::max();
  BuildOptions options;
  options.method = Method::kFilledMinimumVariance;
  options.variances = &variances;
  const TreeResult result = BuildTree(DistanceMatrix::FromRows({"A", "B", "C", "D", "E", "F"}, rows), options);
  ASSERT_TRUE(result.tree);
  const Tree& built = *result.tree;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) EXPECT_NEAR(built.PathLength(i, j), paths(i, j), 1e-9) << i << " " << j;

  constexpr int kTaxa = 400;
  std::mt19937 random(28);
  const Tree grown = GrowRandomTreeShape(kTaxa, 0.01, 0.1, random);
  const TriangularMatrix lengths = PathLengths(grown, kTaxa);
  std::uniform_real_distribution<double> noise(0.8, 1.2), chance(0, 1);
  std::vector<std::string> names;
  Square square(kTaxa, std::vector<double>(kTaxa, 0.0));
  SingleTriangularMatrix noisyVariances;
  for (int i = 0; i < kTaxa; ++i) {
    names.push_back(grown.node(grown.LeafOf(i)).name);
    std::span<float> row = noisyVariances.NewRow(static_cast<std::size_t>(kTaxa - 1 - i));
    for (int j = i + 1; j < kTaxa; ++j) {
      const bool missing = chance(random) < 0.1;
      square[i][j] = square[j][i] = missing ? kMissing : lengths(i, j) * noise(random);
      row[static_cast<std::size_t>(j - i - 1)] = missing ? -1.0f : static_cast<float>(square[i][j] * chance(random));
    }
  }
  const DistanceMatrix noisy = DistanceMatrix::FromRows(names, square);
  const CombinedWithPaths alone = CombineWithPaths(noisy, noisyVariances, grown, nullptr);
  ThreadPool pool(4);
  const CombinedWithPaths shared = CombineWithPaths(noisy, noisyVariances, grown, &pool);
  for (int i = 0; i < kTaxa; ++i) {
    const std::span<const double> a = alone.distances.Row(i), b = shared.distances.Row(i);
    const std::span<const float> va = alone.variances.Row(i), vb = shared.variances.Row(i);
    ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << i;
    ASSERT_TRUE(std::equal(va.begin(), va.end(), vb.begin())) << i;
  }
}

// Identical taxa, as duplicated samples give, have distances and variances
// of 0 to one another: the variance weights must not overflow into NaN.
TEST(JoiningByHand, IdenticalTaxaKeepEveryLengthFinite) {
  constexpr int kIdentical = 10, kTaxa = 30;
  std::vector<std::string> names;
  std::vector<double> place;
  for (int t = 0; t < kTaxa; ++t) {
    names.push_back(std::to_string(t + 1));
    place.push_back(t < kIdentical ? 0.0 : 0.1 * (t - kIdentical + 1));
  }
  Square square(kTaxa, std::vector<double>(kTaxa, 0.0));
  for (int i = 0; i < kTaxa; ++i)
    for (int j = 0; j < kTaxa; ++j)
      if (i != j && (i >= kIdentical || j >= kIdentical)) square[i][j] = std::fabs(place[i] - place[j]) + 0.01;
  const DistanceMatrix matrix = DistanceMatrix::FromRows(names, square);
  for (Method method : {Method::kNeighborJoining, Method::kBioNJ, Method::kMinimumVariance,
                        Method::kFilledMinimumVariance}) {
    SCOPED_TRACE(NameOf(method));
    const TreeResult result = Build(matrix, method);
    ASSERT_TRUE(result.tree);
    for (int v = 1; v < result.tree->size(); ++v) EXPECT_TRUE(std::isfinite(result.tree->length(v)));
  }
}

struct Refusal {
  const char* name;
  Square square;
  Failure failure;
};

const Refusal kRefusals[] = {
    {"no taxon", {}, Failure::kTooFewTaxa},
    {"one taxon", {{0}}, Failure::kTooFewTaxa},
    {"two taxa, their distance missing", {{0, kMissing}, {kMissing, 0}}, Failure::kDisconnected},
    // T1 and T2 know each other, T3 and T4 each other, and nothing links the two pairs.
    {"two parts",
     {{0, 1, kMissing, kMissing},
      {1, 0, kMissing, kMissing},
      {kMissing, kMissing, 0, 2},
      {kMissing, kMissing, 2, 0}},
     Failure::kDisconnected},
};

TEST(JoiningByHand, RefusesWithoutATree) {
  for (const Refusal& refusal : kRefusals) {
    for (Method method : kJoiningMethods) {
      SCOPED_TRACE(::testing::Message() << refusal.name << ", " << NameOf(method));
      const TreeResult result = Build(Named(refusal.square), method);
      EXPECT_EQ(result.failure, refusal.failure);
      EXPECT_FALSE(result.tree);
      if (refusal.failure == Failure::kDisconnected) {
        EXPECT_EQ(result.messages.size(), 1u);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// quicktree, run as it is installed, on matrices without ties.

bool QuicktreeInstalled() { return std::system("command -v quicktree >/dev/null 2>&1") == 0; }

// The matrix as quicktree reads it, each distance with six decimals, and
// the same values as the engine sees them.
struct Written {
  std::string text;
  DistanceMatrix matrix;
};

Written WriteSquare(const Square& square) {
  const int n = static_cast<int>(square.size());
  const std::vector<std::string> names = testing::Names(n);
  Square rounded = square;
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    text += names[i];
    for (int j = 0; j < n; ++j) {
      char value[32];
      std::snprintf(value, sizeof value, " %.6f", square[i][j]);
      text += value;
      rounded[i][j] = std::strtod(value, nullptr);
    }
    text += "\n";
  }
  return {std::move(text), DistanceMatrix::FromRows(names, rounded)};
}

// quicktree's tree of the text, or an empty string when it failed.
std::string RunQuicktree(const std::string& text) {
  char path[] = "/tmp/tritree_joining_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  std::string tree;
  if (written) {
    const std::string command = std::string("timeout 60 quicktree -in m -out t ") + path + " 2>/dev/null";
    if (FILE* out = popen(command.c_str(), "r")) {
      char block[4096];
      for (std::size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;) tree.append(block, got);
      if (pclose(out) != 0) tree.clear();
    }
  }
  std::remove(path);
  return tree;
}

TEST(NeighborJoiningAgainstQuicktree, SameTopology) {
  if (!QuicktreeInstalled()) GTEST_SKIP() << "quicktree is not installed";
  for (int n : {4, 5, 7, 10, 20, 50, 100, 200}) {
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " seed=" << seed);
      const Written written = WriteSquare(NoisyRandomTree(n, seed));
      const std::string theirs = RunQuicktree(written.text);
      ASSERT_FALSE(theirs.empty()) << "quicktree failed";
      const TreeResult ours = Build(written.matrix, Method::kNeighborJoining);
      ASSERT_TRUE(ours.tree);
      const SplitDistance distance = RobinsonFoulds(*ours.tree, ReadNewick(theirs));
      EXPECT_EQ(distance.commonTaxa, n);
      EXPECT_EQ(distance.differing, 0) << "ours " << WriteNewick(*ours.tree) << "\nquicktree " << theirs;
    }
  }
}

}  // namespace
}  // namespace tritree
