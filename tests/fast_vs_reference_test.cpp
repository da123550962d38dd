// The builder's fast stages against the straightforward ones, on generated
// matrices of every kind: stage by stage inside one build, and the printed
// tree, messages and result of a whole build.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "matrix_generator.h"
#include "reference/reference_builder.h"
#include "methods/triangle/smallest.h"
#include "methods/triangle/triangle_build.h"
#include "methods/triangle/triangle_build_inspector.h"
#include "tritree/build.h"

namespace tritree {
namespace {

using bench::Kind;
using bench::MatrixGenerator;

std::vector<std::string> Names(int n) {
  std::vector<std::string> names;
  for (int t = 1; t <= n; ++t) names.push_back(std::string(1, 'T').append(std::to_string(t)));
  return names;
}

// The matrix the reader would hand over: each pair averaged when its two
// entries differ.
// As the reader hands a matrix over: at single precision, where that holds
// every distance exactly.
DistanceMatrix AsRead(const std::vector<std::vector<double>>& square) {
  const int n = static_cast<int>(square.size());
  DistanceMatrix wide = DistanceMatrix::FromRows(Names(n), square);
  SingleTriangularMatrix singles;
  for (int i = 0; i < n; ++i) {
    const std::span<float> row = singles.NewRow(static_cast<std::size_t>(n - 1 - i));
    for (int j = i + 1; j < n; ++j) {
      row[static_cast<std::size_t>(j - i - 1)] = static_cast<float>(wide(i, j));
      if (row[static_cast<std::size_t>(j - i - 1)] != wide(i, j) && !std::isnan(wide(i, j))) return wide;
    }
  }
  return DistanceMatrix(wide.names(), std::move(singles), wide.averaged());
}

// Everything a build hands back, as text.
struct Outcome {
  std::string tree;
  std::vector<Message> messages;
  std::vector<int> leftOut;
  bool operator==(const Outcome&) const = default;
};

Outcome Summary(const TreeResult& result) {
  return {result.tree ? WriteNewick(*result.tree) : "no tree", result.messages, result.leftOut};
}

// The stages of the checking build: each runs the straightforward version
// and the fast one on the same tables and expects the same outcome.

bool CheckedSelectTriple(TriangleBuildInspector& build, int& first, int& second, int& third) {
  if (build.ytCount() <= 2) return build.SelectStartingTriple(first, second, third);  // only its refusal
  int expected[3] = {0, 0, 0};
  const bool expectedResult = reference::SelectStartingTriple(build, expected[0], expected[1], expected[2]);
  const bool result = build.SelectStartingTriple(first, second, third);
  EXPECT_EQ(result, expectedResult);
  if (result) {
    EXPECT_EQ(first, expected[0]);
    EXPECT_EQ(second, expected[1]);
    EXPECT_EQ(third, expected[2]);
  }
  return result;
}

double TotalAbsoluteLength(const TriangleBuildInspector& build) {
  double total = 0;
  for (int v = 1; v <= build.rootNode(); ++v) total += std::fabs(build.nodes()[v].length);
  return total;
}

// Path lengths summed in another order may differ in their last bits only;
// PathLengthsToPair must give exactly what StorePathLengthsFrom gives.
// The build goes on with the straightforward sums.
void CheckedStorePathLengths(TriangleBuildInspector& build, int x) {
  build.StorePathLengthsFrom(x);
  std::vector<double> fast;
  for (int k = 1; k <= build.placedCount(); ++k) fast.push_back(build.distance(build.taxonAtRank()[k], x));
  for (int k = 1; k <= build.placedCount(); ++k) {
    const int t = build.taxonAtRank()[k];
    EXPECT_EQ(build.PathLengthsToPair(x, t, t).first, fast[k - 1]) << "taxon " << x << " to " << t;
  }
  reference::StorePathLengthsFrom(build, x);
  const double allowed = 1e-12 * (1 + TotalAbsoluteLength(build));
  for (int k = 1; k <= build.placedCount(); ++k)
    EXPECT_NEAR(fast[k - 1], build.distance(build.taxonAtRank()[k], x), allowed)
        << "taxon " << x << " to rank " << k;
}

Smallest CheckedBestPlacedPair(TriangleBuildInspector& build, int x) {
  const Smallest expected = reference::BestPlacedPair(build, x);
  const Smallest found = build.BestPlacedPair(x);
  EXPECT_EQ(found.first, expected.first) << "taxon " << x;
  EXPECT_EQ(found.second, expected.second) << "taxon " << x;
  EXPECT_EQ(found.value, expected.value) << "taxon " << x;
  return found;
}

constexpr reference::Stages kChecked{CheckedSelectTriple, CheckedStorePathLengths, CheckedBestPlacedPair};

struct Batch {
  int smallest, largest;  // taxa
  int matrices;           // of each kind
};

// Many small matrices, where ties and odd shapes are frequent, and a few
// of a few hundred taxa, where the pruning has the most to skip.
const Batch kBatches[] = {{3, 12, 240}, {13, 40, 120}, {41, 120, 12}, {200, 300, 2}};

void CompareOn(Kind kind, int n, std::uint64_t seed) {
  SCOPED_TRACE(testing::Message() << bench::KindName(kind) << " n=" << n << " seed=" << seed);
  const auto square = MatrixGenerator(n, kind, seed).Square();
  EXPECT_EQ(Summary(BuildTriangleTree(AsRead(square))),
            Summary(reference::BuildTriangleTree(kChecked, AsRead(square))));
}

class FastVersusReference : public testing::TestWithParam<Kind> {};

TEST_P(FastVersusReference, SameStagesAndSameTree) {
  std::uint64_t seed = 1;
  for (const Batch& batch : kBatches) {
    for (int m = 0; m < batch.matrices; ++m, ++seed) {
      const int n = batch.smallest + static_cast<int>(seed * 7919 % (batch.largest - batch.smallest + 1));
      CompareOn(GetParam(), n, seed);
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FastVersusReference, testing::ValuesIn(bench::AllKinds()),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return std::string(bench::KindName(info.param));
                         });

// The plain search and the pruned one both pick `expected`.
void ExpectStartingTripleBothWays(const std::vector<std::vector<double>>& square,
                                  const std::vector<int>& expected) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "pruned" : "plain");
    TriangleBuild triangleBuild(AsRead(square));
    TriangleBuildInspector build(triangleBuild);
    ASSERT_TRUE(build.Load());
    build.OrderTaxa();
    int t1 = 0, t2 = 0, t3 = 0;
    EXPECT_TRUE(fast ? build.SelectStartingTriple(t1, t2, t3)
                     : reference::SelectStartingTriple(build, t1, t2, t3));
    EXPECT_EQ(std::vector<int>({t1, t2, t3}), expected);
  }
}

// The floor of the pair (T1, T3) is exactly the perimeter of (T1, T3, T4),
// which beats the first triple by 5 units of 2^-22, just over the tolerance:
// the pruning must still visit it.
TEST(StartingTriple, VisitsATripleWhoseFloorIsItsPerimeter) {
  constexpr double kShorter = 1 - 5 * 0x1p-22;
  const std::vector<std::vector<double>> square = {
      {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, kShorter}, {1, 1, kShorter, 0}};
  ExpectStartingTripleBothWays(square, {1, 3, 4});
}

// Taxa 4 to 6 are duplicates, a group of their own; taxon 3 is in the group
// of the rest. The triples (1, 2, 3) and (1, 2, 4) tie, so the k of the
// earlier position must be offered first even though its group comes later.
TEST(StartingTriple, OffersTheMembersOfSeveralGroupsInPositionOrder) {
  const std::vector<std::vector<double>> square = {
      {0, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1},
      {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  ExpectStartingTripleBothWays(square, {1, 2, 3});
}

}  // namespace
}  // namespace tritree
