// The builder's stages, run one by one on small matrices whose intermediate
// tables can be worked by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "methods/triangle/known_pairs.h"
#include "methods/triangle/triangle_build.h"
#include "methods/triangle/triangle_build_inspector.h"
#include "square.h"
#include "tritree/build.h"

namespace tritree {
namespace {

using testing::FiveTaxa;
using testing::Named;
using testing::Names;
using testing::Square;
using testing::Uniform;

using Kind = Message::Kind;
using Severity = Message::Severity;

// Every test goes through this fixture to one TriangleBuild at a time. The helpers stack up in the
// order the stages need: Load, then OrderTaxa, then SelectStartingTriple, then BuildStar with
// ScoreStarPairs. A test enters at the depth it wants and calls the later stages itself.
class Builder : public ::testing::Test {
 protected:
  // Replaces the previous build, so a loop over cases starts each one from fresh tables. It must
  // run before any other helper, because build() dereferences build_, which is null until then.
  bool Load(const Square& square) {
    build_ = std::make_unique<TriangleBuild>(Named(square));
    return build().Load();
  }

  // Loads and orders; returns the messages, warnings of the taxa left out.
  std::vector<Message> LoadAndOrder(const Square& square) {
    EXPECT_TRUE(Load(square));
    build().OrderTaxa();
    return build().report().messages;
  }

  // Reads the order from position 1, the first one in use. A taxon that cannot be placed shows as
  // its negated number, so one vector checks both the order and who is left out.
  std::vector<int> Positions() const {
    std::vector<int> taxa;
    const TriangleBuildInspector b(*build_);
    for (int p = 1; p <= b.taxonCount(); ++p)
      taxa.push_back(b.order()[p].placeable ? b.order()[p].taxon : -b.order()[p].taxon);
    return taxa;
  }

  // EXPECT_TRUE does not end the function, so after a refusal the test still gets a triple back,
  // made of whatever the three variables then hold.
  std::vector<int> StartingTriple(const Square& square) {
    LoadAndOrder(square);
    int t1 = 0, t2 = 0, t3 = 0;
    EXPECT_TRUE(build().SelectStartingTriple(t1, t2, t3));
    return {t1, t2, t3};
  }

  // Loads, orders and starts the tree from its starting triple.
  void Start(const Square& square) {
    const std::vector<int> triple = StartingTriple(square);
    build().BuildStar(triple[0], triple[1], triple[2]);
    build().ScoreStarPairs();
  }

  // The inspector is made anew on each call and refers to the build rather than owning it. Writes
  // through it reach the build, which the test that overwrites a cell depends on.
  TriangleBuildInspector build() { return TriangleBuildInspector(*build_); }

  std::unique_ptr<TriangleBuild> build_;
};

TEST_F(Builder, LoadingMarksMissingDistances) {
  Square square = Uniform(4, 2);
  square[0][1] = square[1][0] = -5;
  ASSERT_TRUE(Load(square));
  // Any negative input becomes exactly -1, here from -5, and it does so in both directions of the
  // pair.
  EXPECT_EQ(build().distance(1, 2), -1.0);
  EXPECT_EQ(build().distance(2, 1), -1.0);
  std::vector<int> missing;
  for (int p = 1; p <= 4; ++p) missing.push_back(build().order()[p].missing);
  EXPECT_EQ(missing, (std::vector<int>{1, 1, 0, 0}));
  // The root is numbered 2n - 2, so four taxa give 6; the taxa hold 1 to 4 and node 5 is left for
  // the one other inner node.
  EXPECT_EQ(build().rootNode(), 6);
}

TEST_F(Builder, LargestDistanceFollowsTheTolerance) {
  struct Case {
    double second, largest;
  };
  // A later distance replaces the largest only when it exceeds it by more than the tolerance.
  // After 2.0, a distance of 2 + 5e-7 leaves 2.0 standing, while 2 + 2e-6 takes over.
  for (const Case c : {Case{2 + 5e-7, 2.0}, Case{2 + 2e-6, 2 + 2e-6}}) {
    Square square = Uniform(3, -1);
    square[0][1] = square[1][0] = 2.0;
    square[0][2] = square[2][0] = c.second;
    ASSERT_TRUE(Load(square));
    EXPECT_EQ(build().largestDistance(), c.largest);
  }
  ASSERT_TRUE(Load(Uniform(3, -1)));
  EXPECT_EQ(build().largestDistance(), -1.0);
  ASSERT_TRUE(Load(Uniform(3, -0.0)));  // a negative zero is a known 0
  // 0.0 and -0.0 compare equal, so this accepts either sign. That the largest is not -1 and that
  // the missing count is 0 show the distance was taken as known.
  EXPECT_EQ(build().largestDistance(), 0.0);
  EXPECT_EQ(build().order()[1].missing, 0);
}

TEST_F(Builder, LoadingRefusesADistanceThatIsNotANumber) {
  Square square = Uniform(3, 1);
  // NaN is neither below zero nor at least zero, so a sign test alone cannot sort it into missing
  // or known.
  square[0][2] = square[2][0] = std::nan("");
  EXPECT_FALSE(Load(square));
  EXPECT_EQ(build().report().failure, Failure::kDistanceNotANumber);
  // Messages number taxa from 0 while the build's tables number them from 1: taxa 1 and 3 are
  // reported as 0 and 2.
  EXPECT_EQ(build().report().messages,
            (std::vector<Message>{{Severity::kError, Kind::kDistanceNotANumber, {{0, "T1"}, {2, "T3"}}}}));
}

// 150 taxa: rows of bits that span three words, the last one partly, and
// columns gathered from three groups of 64 rows.
TEST_F(Builder, KnownPairsAgreeWithTheTriangle) {
  constexpr int kTaxa = 150;
  std::vector<std::pair<int, int>> missing;
  // The modulus scatters gaps over the triangle, such as (1, 6), where 31 + 102 = 133 = 19 * 7.
  // The other two conditions put solid runs of gaps at the edge of a 64-bit word: taxon 64 misses
  // all the taxa before it, and taxon 65 all those after it.
  for (int a = 1; a <= kTaxa; ++a)
    for (int b = a + 1; b <= kTaxa; ++b)
      if ((a * 31 + b * 17) % 7 == 0 || b == 64 || a == 65) missing.emplace_back(a, b);
  ASSERT_TRUE(Load(Uniform(kTaxa, 1, missing)));
  KnownPairs known;
  const TriangularMatrix distances = build_->TakeDistances();
  known.Build(distances);
  for (int a = 1; a <= kTaxa; ++a) {
    for (int b = 1; b <= kTaxa; ++b) {
      if (a == b) continue;
      // Both (a, b) and (b, a) are asked, so the bits must be symmetric. KnownPairs counts taxa
      // from 1, the triangle from 0.
      ASSERT_EQ(known.Known(a, b), distances(a - 1, b - 1) >= 0) << a << ", " << b;
    }
  }
}

struct OrderingCase {
  const char* name;
  int n;
  std::vector<std::pair<int, int>> missing;
  std::vector<int> positions;  // taxon at each position, negative if left out
  // ytCount is the length of the leading run of positions whose taxa all have known distances to
  // each other; completeCount is the number of taxa missing none. With only (2, 4) missing among
  // five, the order 1, 3, 5, 2, 4 gives 4 and 3.
  int ytCount, completeCount;
  std::vector<int> warned;
};

void PrintTo(const OrderingCase& c, std::ostream* os) { *os << c.name; }

class Ordering : public Builder, public ::testing::WithParamInterface<OrderingCase> {};

TEST_P(Ordering, PositionsYtSetAndWarnings) {
  const OrderingCase& c = GetParam();
  const std::vector<Message> warnings = LoadAndOrder(Uniform(c.n, 1, c.missing));
  EXPECT_EQ(Positions(), c.positions);
  EXPECT_EQ(build().ytCount(), c.ytCount);
  EXPECT_EQ(build().completeCount(), c.completeCount);
  std::vector<Message> expected;
  std::vector<int> leftOut;
  // The warnings are compared in sequence, so c.warned must list the taxa by position and not by
  // number.
  for (int t : c.warned) {
    expected.push_back({Severity::kWarning, Kind::kTaxonLeftOut, {{t - 1, std::string("T").append(std::to_string(t))}}});
    leftOut.push_back(t - 1);
  }
  EXPECT_EQ(warnings, expected);
  EXPECT_EQ(build().report().leftOut, leftOut);
}

// In the cases of four or more taxa, a taxon is kept only with two known distances to taxa already
// in. In exchange_reorders_left_out, 6, 5 and 1 form the Yt set and 4 joins through 6 and 5. Taxa
// 3 and 2 each know only 6 among those; knowing each other does not help, so both are left out.
// With three taxa one known distance is enough, as one_missing_of_three shows.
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
  TriangleBuildInspector b = build();
  EXPECT_EQ((std::vector<int>{b.taxonAtRank()[1], b.taxonAtRank()[2], b.taxonAtRank()[3]}),
            (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(b.largestDistance(), 7.0);
  const auto& nodes = b.nodes();
  // Node 8 is the root, 2 * 5 - 2.
  for (int t : {1, 2, 5}) EXPECT_EQ(nodes[t].parent, 8);
  EXPECT_EQ(nodes[1].length, 1.0);
  EXPECT_EQ(nodes[2].length, 2.0);
  EXPECT_EQ(nodes[5].length, 1.5);
  const auto& pairs = b.pairs();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ((std::vector<int>{pairs[0].a, pairs[0].b, pairs[1].a, pairs[1].b, pairs[2].a, pairs[2].b}),
            (std::vector<int>{1, 2, 1, 5, 2, 5}));
  // T3 scores 8, 7, 7: the tie on the third pair keeps the second.
  EXPECT_EQ(b.bestPairOf()[3].pair, 1);
  EXPECT_EQ(b.bestPairOf()[3].criterion, 7.0);
  EXPECT_EQ(b.bestPairOf()[4].pair, 1);
  EXPECT_EQ(b.bestPairOf()[4].criterion, 9.0);
}

// Each case changes a few distances of a uniform matrix of four taxa.
TEST_F(Builder, StartingTripleByPerimeterZerosAndTolerances) {
  struct Change {
    int a, b;
    double d;
  };
  // With a uniform 2 every perimeter is 6, and the fourth taxon must shorten one by more than the
  // tolerance to win. In the zero case, (1, 2, 3) and (1, 2, 4) would have perimeter 6 against 9
  // for the others, but both contain the zero pair, so the first of the longer ones is taken.
  struct Case {
    const char* what;
    double uniform;
    std::vector<Change> changes;
    std::vector<int> triple;
  };
  // With d13 = 2, d23 = 3, the shortest triple (1, 2, 3) has d12 at or
  // just beyond d13 + d23 = 5; without it, (1, 3, 4) and (2, 3, 4) tie at
  // 13 and the first stays.
  const Case cases[] = {
      {"equal perimeters keep the first triple", 2, {}, {1, 2, 3}},
      {"shorter by less than the tolerance keeps the first", 2, {{1, 4, 2 - 5e-7}}, {1, 2, 3}},
      {"shorter by more than the tolerance wins", 2, {{1, 4, 2 - 2e-6}}, {1, 2, 4}},
      {"a zero distance keeps its pair out", 3, {{1, 2, 0}}, {1, 3, 4}},
      {"excess within tolerance passes", 5, {{1, 3, 2}, {2, 3, 3}, {1, 2, 5 + 5e-7}, {1, 4, 6}},
       {1, 2, 3}},
      {"excess beyond tolerance is skipped", 5, {{1, 3, 2}, {2, 3, 3}, {1, 2, 5 + 2e-6}, {1, 4, 6}},
       {1, 3, 4}},
  };
  for (const Case& c : cases) {
    Square square = Uniform(4, c.uniform);
    for (const Change& change : c.changes)
      square[change.a - 1][change.b - 1] = square[change.b - 1][change.a - 1] = change.d;
    EXPECT_EQ(StartingTriple(square), c.triple) << c.what;
  }
}

// The only triple breaks the triangle inequality, 10 against 2 + 3, and is used all the same
// because there is no other. Its lengths are (10 + 2 - 3) / 2 = 4.5, (10 + 3 - 2) / 2 = 5.5 and (2
// + 3 - 10) / 2 = -2.5; the negative one is not clamped.
TEST_F(Builder, FallbackTripleKeepsANegativeLength) {
  Start(Square{{0, 10, 2}, {10, 0, 3}, {2, 3, 0}});
  EXPECT_EQ(build().nodes()[1].length, 4.5);
  EXPECT_EQ(build().nodes()[2].length, 5.5);
  EXPECT_EQ(build().nodes()[3].length, -2.5);
}

// The missing pair leaves a Yt set of two, and a star needs three. The 2 that ends the expected
// message is that count.
TEST_F(Builder, FewerThanThreeYtTaxaRefuseToStart) {
  LoadAndOrder(Uniform(3, 1, {{1, 2}}));
  int t1 = 0, t2 = 0, t3 = 0;
  EXPECT_FALSE(build().SelectStartingTriple(t1, t2, t3));
  EXPECT_EQ(build().report().failure, Failure::kTooFewYtTaxa);
  EXPECT_EQ(build().report().messages, (std::vector<Message>{{Severity::kError, Kind::kTooFewYtTaxa, {}, 2}}));
}

// Taxa 1, 2, 3 in a star on root 6 with lengths 2, 3 and 4; taxon 4 is then
// inserted on the path between 1 and 2.
class Insertion : public Builder {
 protected:
  // Ordering and triple selection are skipped, so the star is always on 1, 2 and 3. The distance
  // between 3 and 4 is missing, which leaves it to be filled from the tree.
  void StartStar(double d41, double d42) {
    Square square{{0, 5, 6, d41}, {5, 0, 7, d42}, {6, 7, 0, -1}, {d41, d42, -1, 0}};
    ASSERT_TRUE(Load(square));
    build().BuildStar(1, 2, 3);
  }
  struct Edge {
    int node, parent;
    double length;
  };
  // Lengths are compared exactly, which works because the inputs are small numbers whose halves a
  // double holds without rounding.
  void ExpectEdges(const std::vector<Edge>& edges) {
    for (const Edge& e : edges) {
      EXPECT_EQ(build().nodes()[e.node].parent, e.parent) << "node " << e.node;
      EXPECT_EQ(build().nodes()[e.node].length, e.length) << "node " << e.node;
    }
  }
};

TEST_F(Insertion, PathMarksBothSidesAndTheCommonAncestors) {
  StartStar(5, 4);
  build().MarkPath(1, 2);
  const std::vector<int>& marks = build().pathMark();
  // Index 0 is unused. Nodes 1 and 2, one on each side of the path, carry 1; their common
  // ancestor, the root 6, carries 2; taxon 3 is off the path and stays 0.
  EXPECT_EQ(std::vector<int>(marks.begin() + 1, marks.end()), (std::vector<int>{1, 1, 0, 0, 0, 2}));
}

TEST_F(Insertion, SplitPointsAlongThePath) {
  struct Case {
    const char* what;
    double d41, d42;
    std::vector<Edge> edges;
    std::vector<double> distancesTo123;
  };
  // In the first case the leaf's edge is (5 + 4 - 5) / 2 = 2 and the split lies db = (5 + 5 - 4) /
  // 2 = 3 from node 1. Node 1's edge is only 2 long, so the split passes the root and falls on
  // node 2's edge, 1 below the root. In the second, db = (1 + 5 - 8) / 2 = -1 is taken as 0. In
  // the third, db = 2 equals node 1's edge, which is still the one split, leaving node 5 with
  // length 0.
  const Case cases[] = {
      {"beyond the common ancestor, on c's side", 5, 4,
       {{5, 6, 1}, {2, 5, 2}, {4, 5, 2}, {1, 6, 2}}, {5, 4, 7}},
      {"negative db attaches at b", 1, 8, {{5, 6, 2}, {1, 5, 0}, {4, 5, 2}}, {2, 7, 8}},
      {"exactly at the common ancestor", 3, 4, {{5, 6, 0}, {1, 5, 2}, {4, 5, 1}}, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    StartStar(c.d41, c.d42);
    ASSERT_TRUE(build().InsertLeaf(4, 1, 2)) << c.what;
    ExpectEdges(c.edges);
    // Path lengths replace the given distances too, not just the missing one: in the second case 1
    // and 8 become 2 and 7.
    build().StorePathLengthsFrom(4);
    EXPECT_EQ((std::vector<double>{build().distance(4, 1), build().distance(4, 2), build().distance(4, 3)}),
              c.distancesTo123)
        << c.what;
  }
}

TEST_F(Insertion, OvershootWithinToleranceLeavesASmallNegativeEdge) {
  StartStar(3 + 1e-6, 4);  // db = 2 + 5e-7 against node 1's edge of 2
  ASSERT_TRUE(build().InsertLeaf(4, 1, 2));
  EXPECT_EQ(build().nodes()[1].parent, 5);
  // The split is still put on node 1's edge, so what remains above node 5 is 2 - (2 + 5e-7). The
  // inputs are not exact in binary, hence the near comparison.
  EXPECT_NEAR(build().nodes()[5].length, -5e-7, 1e-12);
}

TEST_F(Insertion, NegativeLeafLengthIsClamped) {
  StartStar(2, 2);  // 2 + 2 - 5 < 0
  ASSERT_TRUE(build().InsertLeaf(4, 1, 2));
  EXPECT_EQ(build().nodes()[4].length, 0.0);
  // db = dc = 2.5: past node 1's edge of 2, so node 2's edge is split.
  ExpectEdges({{2, 5, 2.5}, {5, 6, 0.5}, {1, 6, 2}});
}

TEST_F(Insertion, TablesThatDisagreeWithTheTreeFail) {
  StartStar(6, 6);
  // The star was built with 5 between taxa 1 and 2, so the table now contradicts it. From 6, 6 and
  // 10 both db and dc come to 5, beyond node 1's edge of 2 and node 2's edge of 3, and neither
  // climb finds an edge to split.
  build().cell(1, 2) = 10;
  EXPECT_FALSE(build().InsertLeaf(4, 1, 2));
  EXPECT_EQ(build().report().failure, Failure::kNoEdgeFound);
  EXPECT_EQ(build().report().messages,
            (std::vector<Message>{{Severity::kError, Kind::kNoEdgeFound, {{3, "T4"}, {0, "T1"}, {1, "T2"}}}}));
  // A failed insertion is not rolled back: node 5 stays handed out with no parent, and leaf 4
  // already hangs on it with length 1. The star itself is unchanged.
  EXPECT_EQ(build().lastInnerNode(), 5);
  ExpectEdges({{4, 5, 1}, {1, 6, 2}, {2, 6, 3}, {3, 6, 4}, {5, 0, 0}});
}

TEST_F(Builder, YtPhaseKeepsOldPairsOnTies) {
  Start(Uniform(5, 2));
  ASSERT_TRUE(build().PlaceYtTaxa());
  TriangleBuildInspector b = build();
  EXPECT_EQ(b.placedCount(), 5);
  const auto& pairs = b.pairs();
  // The star gives three pairs and each taxon placed in this phase adds two, one with either end
  // of the pair it was inserted on: 3 + 2 + 2.
  ASSERT_EQ(pairs.size(), 7u);
  // T4 went on the first pair and T5, whose new scores only tied, on the
  // first pair again.
  EXPECT_EQ((std::vector<int>{pairs[5].a, pairs[5].b, pairs[6].a, pairs[6].b}), (std::vector<int>{5, 1, 5, 2}));
  const auto& nodes = b.nodes();
  // Inner nodes are handed out downwards from 7, so T4 took 7 and T5 took 6. Both splits were on
  // node 1's edge, so 6 lies below 7.
  EXPECT_EQ(nodes[5].parent, 6);
  EXPECT_EQ(nodes[1].parent, 6);
  EXPECT_EQ(nodes[6].parent, 7);
  EXPECT_EQ(nodes[4].parent, 7);
}

TEST_F(Builder, SecondPhaseFillsTheMissingDistance) {
  Square square = FiveTaxa();
  square[3][4] = square[4][3] = -1;
  Start(square);
  ASSERT_TRUE(build().PlaceYtTaxa());
  ASSERT_TRUE(build().PlaceOtherTaxa());
  // Taxon 5 lacks its distance to 4 and falls outside the Yt set. Three star pairs and two from
  // the fourth Yt taxon make five; the second phase adds none.
  EXPECT_EQ(build().pairs().size(), 5u);
  EXPECT_EQ((std::vector<double>{build().distance(5, 1), build().distance(5, 2), build().distance(5, 3),
                                 build().distance(5, 4)}),
            (std::vector<double>{2.5, 3.5, 4.5, 5.5}));
}

// The tree of parent links and lengths of nodes 1 to 2n - 2, as a build
// leaves them, written out.
std::string Written(const std::vector<int>& parents, const std::vector<double>& lengths,
                    const std::vector<std::string>& names) {
  const int n = static_cast<int>(names.size());
  TriangleBuild build(DistanceMatrix::FromRows(names, Uniform(n, 1)));
  TriangleBuildInspector inspector(build);
  inspector.Load();
  std::vector<TriangleBuildInspector::Node>& nodes = inspector.nodes();
  // The two extra entries are the unused index 0 and the root, which comes last and keeps the
  // default record. The parents passed in therefore cover nodes 1 to 2n - 3 only.
  nodes.assign(parents.size() + 2, {});
  for (std::size_t i = 0; i < parents.size(); ++i) nodes[i + 1] = {parents[i], lengths[i]};
  return WriteNewick(build.ExtractTree());
}

TEST(Writer, FollowsNodeNumbersAndQuotesNames) {
  struct Case {
    std::vector<int> parents;
    std::vector<double> lengths;
    std::vector<std::string> names;
    std::string newick;
  };
  // Children are written in ascending node number, so in the second case the leaves 1 and 3 come
  // before inner node 5. Nodes whose parent is 0 are omitted. A quote inside a name is doubled, a
  // colon forces quoting and an underscore does not; a tiny negative length keeps its sign when
  // rounded to five decimals.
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

}  // namespace
}  // namespace tritree
