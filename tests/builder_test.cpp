// The builder's stages, run one by one on small matrices whose intermediate
// tables can be worked by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "known_pairs.h"
#include "square.h"
#include "state.h"
#include "triangle_tree.h"

namespace tritree {
namespace {

using testing::FiveTaxa;
using testing::FromSquare;
using testing::Names;
using testing::Square;
using testing::Uniform;

class Builder : public ::testing::Test {
 protected:
  void TearDown() override { FreeTab(); }

  int Load(const Square& square) {
    return loadXt(FromSquare(square), Names(static_cast<int>(square.size())),
                  static_cast<int>(square.size()));
  }

  // Loads and orders; returns what the ordering printed on standard error.
  std::string LoadAndOrder(const Square& square) {
    EXPECT_EQ(Load(square), 1);
    ::testing::internal::CaptureStderr();
    sortXt();
    return ::testing::internal::GetCapturedStderr();
  }

  static std::vector<int> Positions() {
    std::vector<int> taxa;
    for (int p = 1; p <= NbXt; ++p) taxa.push_back(Xt[p].taxon);
    return taxa;
  }

  // Loads, orders and starts the tree from its starting triple.
  void Start(const Square& square) {
    LoadAndOrder(square);
    int t1, t2, t3;
    ASSERT_EQ(SelectTriple(t1, t2, t3), 1);
    BuildStar(t1, t2, t3);
    ScoreStarPairs();
  }
};

TEST_F(Builder, LoadingMarksMissingDistancesAndFindsTheLargest) {
  Square square = Uniform(4, 2);
  square[0][1] = square[1][0] = -5;
  square[2][3] = square[3][2] = 2 + 5e-7;
  ASSERT_EQ(Load(square), 1);
  EXPECT_EQ(Dist(1, 2), -1.0);
  EXPECT_EQ(Dist(2, 1), -1.0);
  EXPECT_EQ((std::vector<int>{Xt[1].count, Xt[2].count, Xt[3].count, Xt[4].count}),
            (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(Nsmax, 6);
  EXPECT_EQ(tree.size(), 7u);
  EXPECT_EQ(Dmax, 2.0);  // 2 + 5e-7 does not raise it past the tolerance
}

TEST_F(Builder, LargestDistanceFollowsTheTolerance) {
  struct Case {
    double second, dmax;
  };
  for (const Case c : {Case{2 + 5e-7, 2.0}, Case{2 + 2e-6, 2 + 2e-6}}) {
    Square square = Uniform(3, -1);
    square[0][1] = square[1][0] = 2.0;
    square[0][2] = square[2][0] = c.second;
    ASSERT_EQ(Load(square), 1);
    EXPECT_EQ(Dmax, c.dmax);
  }
  ASSERT_EQ(Load(Uniform(3, -1)), 1);
  EXPECT_EQ(Dmax, -1.0);
  ASSERT_EQ(Load(Uniform(3, -0.0)), 1);  // a negative zero is a known 0
  EXPECT_EQ(Dmax, 0.0);
  EXPECT_EQ(Xt[1].count, 0);
}

TEST_F(Builder, LoadingRefusesADistanceThatIsNotANumber) {
  Square square = Uniform(3, 1);
  square[0][2] = square[2][0] = std::nan("");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Load(square), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "EXIT: Error, the distance matrix is not symetrical!\n");
}

// 150 taxa: rows of bits that span three words, the last one partly, and
// columns gathered from three groups of 64 rows.
TEST_F(Builder, KnownPairsAgreeWithTheTriangle) {
  constexpr int kTaxa = 150;
  std::vector<std::pair<int, int>> missing;
  for (int a = 1; a <= kTaxa; ++a)
    for (int b = a + 1; b <= kTaxa; ++b)
      if ((a * 31 + b * 17) % 7 == 0 || b == 64 || a == 65) missing.emplace_back(a, b);
  ASSERT_EQ(Load(Uniform(kTaxa, 1, missing)), 1);
  KnownPairs known;
  known.Build();
  for (int a = 1; a <= kTaxa; ++a) {
    for (int b = 1; b <= kTaxa; ++b) {
      if (a == b) continue;
      ASSERT_EQ(known.Known(a, b), Dist(a, b) >= 0) << a << ", " << b;
    }
  }
}

struct OrderingCase {
  const char* name;
  int n;
  std::vector<std::pair<int, int>> missing;
  std::vector<int> positions;  // taxon at each position, negative if left out
  int nbYt, nbc;
  std::vector<int> warned;
};

void PrintTo(const OrderingCase& c, std::ostream* os) { *os << c.name; }

class Ordering : public Builder, public ::testing::WithParamInterface<OrderingCase> {};

TEST_P(Ordering, PositionsYtSetAndWarnings) {
  const OrderingCase& c = GetParam();
  const std::string warnings = LoadAndOrder(Uniform(c.n, 1, c.missing));
  EXPECT_EQ(Positions(), c.positions);
  EXPECT_EQ(NbYt, c.nbYt);
  EXPECT_EQ(Nbc, c.nbc);
  std::string expected;
  for (int t : c.warned) {
    const std::string number = std::to_string(t);
    expected.append("WARNING: ").append(number).append(" T").append(number);
    expected.append(" cannot be placed in the tree! ");
  }
  EXPECT_EQ(warnings, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ordering,
    ::testing::Values(
        OrderingCase{"one", 1, {}, {1}, 1, 1, {}},
        OrderingCase{"two_missing", 2, {{1, 2}}, {1, 2}, 1, 0, {}},
        OrderingCase{"complete", 4, {}, {1, 2, 3, 4}, 4, 4, {}},
        OrderingCase{"one_missing_pair", 5, {{2, 4}}, {1, 3, 5, 2, 4}, 4, 3, {}},
        OrderingCase{"one_missing_of_three", 3, {{1, 2}}, {3, 1, 2}, 2, 1, {}},
        OrderingCase{"nothing_known", 3, {{1, 2}, {1, 3}}, {2, 3, -1}, 2, 0, {1}},
        OrderingCase{"one_known", 4, {{1, 2}, {1, 3}}, {4, 2, 3, -1}, 3, 1, {1}},
        OrderingCase{"two_known_suffice", 5, {{5, 3}, {5, 4}}, {1, 2, 3, 4, 5}, 4, 2, {}},
        OrderingCase{"two_known_fall_short", 5, {{5, 3}, {5, 4}, {5, 2}}, {1, 2, 3, 4, -5}, 4, 1,
                     {5}},
        OrderingCase{"ties_first_position", 6, {{1, 2}, {3, 4}}, {5, 6, 1, 3, 2, 4}, 4, 2, {}},
        OrderingCase{"exchange_reorders_left_out",
                     6,
                     {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 5}, {3, 4}, {3, 5}},
                     {6, 5, 1, 4, -3, -2},
                     3,
                     1,
                     {3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Builder, FiveTaxaStartFromTheShortestTriple) {
  Start(FiveTaxa());
  EXPECT_EQ((std::vector<int>{Xt[1].placed, Xt[2].placed, Xt[3].placed}),
            (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(Dmax, 7.0);
  for (int t : {1, 2, 5}) EXPECT_EQ(tree[t].parent, 8);
  EXPECT_EQ(tree[1].length, 1.0);
  EXPECT_EQ(tree[2].length, 2.0);
  EXPECT_EQ(tree[5].length, 1.5);
  EXPECT_EQ((std::vector<int>{tree[1].pairA, tree[1].pairB, tree[2].pairA, tree[2].pairB,
                              tree[3].pairA, tree[3].pairB}),
            (std::vector<int>{1, 2, 1, 5, 2, 5}));
  // T3 scores 8, 7, 7: the tie on pair 3 keeps pair 2.
  EXPECT_EQ(Xt[3].bestPair, 2);
  EXPECT_EQ(Xt[3].bestCrit, 7.0);
  EXPECT_EQ(Xt[4].bestPair, 2);
  EXPECT_EQ(Xt[4].bestCrit, 9.0);
}

TEST_F(Builder, EqualPerimetersKeepTheFirstTriple) {
  Start(Uniform(4, 2));
  EXPECT_EQ((std::vector<int>{Xt[1].placed, Xt[2].placed, Xt[3].placed}),
            (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Xt[4].bestPair, 1);
  EXPECT_EQ(Xt[4].bestCrit, 2.0);
}

TEST_F(Builder, TripleSearchTolerances) {
  struct Case {
    const char* what;
    double d12, d14;
    std::vector<int> triple;
  };
  // (1, 2, 3) is the shortest triple but d12 exceeds d13 + d23 = 5 by a hair;
  // without it, (1, 3, 4) and (2, 3, 4) tie at 13 and the first stays.
  const Case cases[] = {
      {"excess within tolerance passes", 5 + 5e-7, 6, {1, 2, 3}},
      {"excess beyond tolerance is skipped", 5 + 2e-6, 6, {1, 3, 4}},
  };
  for (const Case& c : cases) {
    Square square = Uniform(4, 5);
    square[0][2] = square[2][0] = 2;
    square[1][2] = square[2][1] = 3;
    square[0][1] = square[1][0] = c.d12;
    square[0][3] = square[3][0] = c.d14;
    LoadAndOrder(square);
    int t1, t2, t3;
    ASSERT_EQ(SelectTriple(t1, t2, t3), 1) << c.what;
    EXPECT_EQ((std::vector<int>{t1, t2, t3}), c.triple) << c.what;
    FreeTab();
  }
}

TEST_F(Builder, NearTiesOfPerimeterKeepTheEarlierTriple) {
  for (const auto& [gap, triple] : {std::pair{5e-7, std::vector<int>{1, 2, 3}},
                                    std::pair{2e-6, std::vector<int>{1, 2, 4}}}) {
    // (1,2,4) comes after (1,2,3) and is shorter by `gap`.
    Square square = Uniform(4, 2);
    square[0][3] = square[3][0] = 2 - gap;
    LoadAndOrder(square);
    int t1, t2, t3;
    ASSERT_EQ(SelectTriple(t1, t2, t3), 1);
    EXPECT_EQ((std::vector<int>{t1, t2, t3}), triple) << gap;
    FreeTab();
  }
}

TEST_F(Builder, ZeroDistancesKeepAPairOutOfTheTriple) {
  Square square = Uniform(4, 3);
  square[0][1] = square[1][0] = 0;  // would make the shortest triples
  LoadAndOrder(square);
  int t1, t2, t3;
  ASSERT_EQ(SelectTriple(t1, t2, t3), 1);
  EXPECT_EQ((std::vector<int>{t1, t2, t3}), (std::vector<int>{1, 3, 4}));
}

TEST_F(Builder, FallbackTripleKeepsANegativeLength) {
  Start(Square{{0, 10, 2}, {10, 0, 3}, {2, 3, 0}});
  EXPECT_EQ(tree[1].length, 4.5);
  EXPECT_EQ(tree[2].length, 5.5);
  EXPECT_EQ(tree[3].length, -2.5);
}

TEST_F(Builder, FewerThanThreeYtTaxaRefuseToStart) {
  LoadAndOrder(Uniform(3, 1, {{1, 2}}));
  int t1 = 0, t2 = 0, t3 = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SelectTriple(t1, t2, t3), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "WARNING: less than 3 sequences in Yt ");
}

// Taxa 1, 2, 3 in a star on root 6 with lengths 2, 3 and 4; taxon 4 is then
// inserted on the path between 1 and 2.
class Insertion : public Builder {
 protected:
  void StartStar(double d41, double d42) {
    Square square{{0, 5, 6, d41}, {5, 0, 7, d42}, {6, 7, 0, -1}, {d41, d42, -1, 0}};
    ASSERT_EQ(Load(square), 1);
    BuildStar(1, 2, 3);
  }
  struct Edge {
    int node, parent;
    double length;
  };
  static void ExpectEdges(const std::vector<Edge>& edges) {
    for (const Edge& e : edges) {
      EXPECT_EQ(tree[e.node].parent, e.parent) << "node " << e.node;
      EXPECT_EQ(tree[e.node].length, e.length) << "node " << e.node;
    }
  }
};

TEST_F(Insertion, PathMarksBothSidesAndTheCommonAncestors) {
  StartStar(5, 4);
  Path(1, 2);
  std::vector<int> marks;
  for (int j = 1; j <= Nsmax; ++j) marks.push_back(tree[j].mark);
  EXPECT_EQ(marks, (std::vector<int>{1, 1, 0, 0, 0, 2}));
}

TEST_F(Insertion, SplitPointsAlongThePath) {
  struct Case {
    const char* what;
    double d41, d42;
    std::vector<Edge> edges;
    std::vector<double> distancesTo123;
  };
  const Case cases[] = {
      {"beyond the common ancestor, on c's side", 5, 4,
       {{5, 6, 1}, {2, 5, 2}, {4, 5, 2}, {1, 6, 2}}, {5, 4, 7}},
      {"negative db attaches at b", 1, 8, {{5, 6, 2}, {1, 5, 0}, {4, 5, 2}}, {2, 7, 8}},
      {"exactly at the common ancestor", 3, 4, {{5, 6, 0}, {1, 5, 2}, {4, 5, 1}}, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    StartStar(c.d41, c.d42);
    ASSERT_EQ(Growtree(4, 1, 2), 1) << c.what;
    ExpectEdges(c.edges);
    UpDist(4);
    EXPECT_EQ((std::vector<double>{Dist(4, 1), Dist(4, 2), Dist(4, 3)}), c.distancesTo123)
        << c.what;
    FreeTab();
  }
}

TEST_F(Insertion, OvershootWithinToleranceLeavesASmallNegativeEdge) {
  StartStar(3 + 1e-6, 4);  // db = 2 + 5e-7 against node 1's edge of 2
  ASSERT_EQ(Growtree(4, 1, 2), 1);
  EXPECT_EQ(tree[1].parent, 5);
  EXPECT_NEAR(tree[5].length, -5e-7, 1e-12);
}

TEST_F(Insertion, NegativeLeafLengthIsClamped) {
  StartStar(2, 2);  // 2 + 2 - 5 < 0
  ASSERT_EQ(Growtree(4, 1, 2), 1);
  EXPECT_EQ(tree[4].length, 0.0);
  // db = dc = 2.5: past node 1's edge of 2, so node 2's edge is split.
  ExpectEdges({{2, 5, 2.5}, {5, 6, 0.5}, {1, 6, 2}});
}

TEST_F(Insertion, TablesThatDisagreeWithTheTreeFail) {
  StartStar(6, 6);
  Dist(1, 2) = 10;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Growtree(4, 1, 2), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR 100 !! \n");
  EXPECT_EQ(Ns, 5);
  ExpectEdges({{4, 5, 1}, {1, 6, 2}, {2, 6, 3}, {3, 6, 4}, {5, 0, 0}});
}

TEST_F(Builder, YtPhaseKeepsOldPairsOnTies) {
  Start(Uniform(5, 2));
  ASSERT_EQ(PlaceYtTaxa(), 1);
  EXPECT_EQ(NbPl, 5);
  EXPECT_EQ(Na, 7);
  // T4 went on pair 1 and T5, whose new scores only tied, on pair 1 again.
  EXPECT_EQ((std::vector<int>{tree[6].pairA, tree[6].pairB, tree[7].pairA, tree[7].pairB}),
            (std::vector<int>{5, 1, 5, 2}));
  EXPECT_EQ(tree[5].parent, 6);
  EXPECT_EQ(tree[1].parent, 6);
  EXPECT_EQ(tree[6].parent, 7);
  EXPECT_EQ(tree[4].parent, 7);
}

TEST_F(Builder, SecondPhaseFillsTheMissingDistance) {
  Square square = FiveTaxa();
  square[3][4] = square[4][3] = -1;
  Start(square);
  ASSERT_EQ(PlaceYtTaxa(), 1);
  ASSERT_EQ(PlaceOtherTaxa(), 1);
  EXPECT_EQ(Na, 5);
  EXPECT_EQ(tree[5].inTree, 0);
  EXPECT_EQ((std::vector<double>{Dist(5, 1), Dist(5, 2), Dist(5, 3), Dist(5, 4)}),
            (std::vector<double>{2.5, 3.5, 4.5, 5.5}));
}

// Writes a tree given by its parent links and lengths, nodes 1 to 2n - 2.
std::string Written(const std::vector<int>& parents, const std::vector<double>& lengths,
                    std::vector<std::string> names) {
  NbXt = static_cast<int>(names.size());
  Nsmax = static_cast<int>(parents.size()) + 1;
  tree.assign(static_cast<std::size_t>(Nsmax) + 1, NodeRec{});
  for (std::size_t i = 0; i < parents.size(); ++i) {
    tree[i + 1].parent = parents[i];
    tree[i + 1].length = lengths[i];
  }
  names.insert(names.begin(), "");
  Xmn = names;
  CompTree();
  std::string out;
  FormatTree(out);
  return out;
}

TEST_F(Builder, WriterFollowsNodeNumbers) {
  struct Case {
    std::vector<int> parents;
    std::vector<double> lengths;
    std::vector<std::string> names;
    std::string newick;
  };
  const Case cases[] = {
      {{4, 4, 4}, {1, 2, 3}, Names(3), "(T1:1.00000,T2:2.00000,T3:3.00000);"},
      {{6, 5, 6, 5, 6}, {2, 2, 4, 2, 1}, Names(4),
       "(T1:2.00000,T3:4.00000,(T2:2.00000,T4:2.00000):1.00000);"},
      {{8, 7, 8, 6, 6, 7, 8}, {2, 2, 4, 1, 3, 1, 1}, Names(5),
       "(T1:2.00000,T3:4.00000,(T2:2.00000,(T4:1.00000,T5:3.00000):1.00000):1.00000);"},
      // Taxon 5 left out and node 6 never handed out.
      {{8, 7, 8, 7, 0, 0, 8}, {2, 2, 4, 1, 0, 0, 1}, Names(5),
       "(T1:2.00000,T3:4.00000,(T2:2.00000,T4:1.00000):1.00000);"},
      {{4, 4, 4}, {-3.7e-9, 0, 1e6}, {"it's", "a:b", "plain_name"},
       "('it''s':-0.00000,'a:b':0.00000,plain_name:1000000.00000);"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.parents, c.lengths, c.names), c.newick);
}

TEST_F(Builder, WriterMarksEnteredNodes) {
  Written({6, 5, 6, 5, 6}, {2, 2, 4, 2, 1}, Names(4));
  EXPECT_EQ(tree[6].child, -1);
  EXPECT_EQ(tree[5].child, -2);
}

TEST(TriangleTree, LeavesTheCallersNamesAndCopyOfTheMatrix) {
  const TriangularMatrix matrix = FromSquare(FiveTaxa());
  const std::vector<std::string> names = Names(5);
  std::string out = "stale";
  EXPECT_EQ(TriangleTree(matrix, names, 5, out), 1);
  EXPECT_EQ(out, "(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);");
  EXPECT_EQ(matrix(3, 4), 5.5);
  EXPECT_EQ(names, Names(5));
  // Successive builds are independent.
  std::string again;
  EXPECT_EQ(TriangleTree(matrix, names, 5, again), 1);
  EXPECT_EQ(again, out);
}

TEST(TriangleTree, FailureLeavesTheOutputEmpty) {
  std::string out = "stale";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(TriangleTree(FromSquare(Uniform(2, 1)), Names(2), 2, out), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace tritree
