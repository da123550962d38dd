// The builder's fast stages against the straightforward ones, on generated
// matrices of every kind: stage by stage inside one build, and the printed
// tree, messages and result of a whole build.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "matrix_generator.h"
#include "matrix_reader.h"
#include "reference/reference_builder.h"
#include "smallest.h"
#include "state.h"
#include "triangle_tree.h"

namespace tritree {
namespace {

using bench::Kind;
using bench::MatrixGenerator;

// The triangle the reader would hand over: each pair averaged when its two
// entries differ.
TriangularMatrix AsRead(const std::vector<std::vector<double>>& square) {
  TriangularMatrix matrix;
  const int n = static_cast<int>(square.size());
  for (int i = 0; i < n; ++i) {
    std::vector<double> later;
    for (int j = i + 1; j < n; ++j) {
      double cell = square[i][j];
      Symmetrize(cell, square[j][i]);
      later.push_back(cell);
    }
    matrix.AppendRow(later);
  }
  return matrix;
}

std::vector<std::string> Names(int n) {
  std::vector<std::string> names;
  for (int t = 1; t <= n; ++t) names.push_back(std::string(1, 'T').append(std::to_string(t)));
  return names;
}

struct Outcome {
  int result;
  std::string tree, stdoutText, stderrText;
};

template <class Build>
Outcome Capture(Build build) {
  Outcome outcome;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  outcome.result = build(outcome.tree);
  outcome.stdoutText = testing::internal::GetCapturedStdout();
  outcome.stderrText = testing::internal::GetCapturedStderr();
  return outcome;
}

// The stages of the checking build: each runs the straightforward version
// and the fast one on the same tables and expects the same outcome.

int CheckedSelectTriple(int& first, int& second, int& third) {
  if (NbYt <= 2) return SelectTriple(first, second, third);  // only its warning
  int expected[3] = {0, 0, 0};
  const int expectedResult = reference::SelectTriple(expected[0], expected[1], expected[2]);
  const int result = SelectTriple(first, second, third);
  EXPECT_EQ(result, expectedResult);
  if (result) {
    EXPECT_EQ(first, expected[0]);
    EXPECT_EQ(second, expected[1]);
    EXPECT_EQ(third, expected[2]);
  }
  return result;
}

double TotalAbsoluteLength() {
  double total = 0;
  for (int v = 1; v <= Nsmax; ++v) total += std::fabs(tree[v].length);
  return total;
}

// Path lengths summed in another order may differ in their last bits only;
// UpDistToPair must give exactly what UpDist gives. The build goes on with
// the straightforward sums.
void CheckedUpDist(int x) {
  UpDist(x);
  std::vector<double> fast;
  for (int k = 1; k <= NbPl; ++k) fast.push_back(Dist(Xt[k].placed, x));
  for (int k = 1; k <= NbPl; ++k) {
    const int t = Xt[k].placed;
    Dist(t, x) = -1;
    UpDistToPair(x, t, t);
    EXPECT_EQ(Dist(t, x), fast[k - 1]) << "taxon " << x << " to " << t;
  }
  reference::UpDist(x);
  const double allowed = 1e-12 * (1 + TotalAbsoluteLength());
  for (int k = 1; k <= NbPl; ++k)
    EXPECT_NEAR(fast[k - 1], Dist(Xt[k].placed, x), allowed) << "taxon " << x << " to rank " << k;
}

Smallest CheckedBestPlacedPair(int x) {
  const Smallest expected = reference::BestPlacedPair(x);
  const Smallest found = BestPlacedPair(x);
  EXPECT_EQ(found.first, expected.first) << "taxon " << x;
  EXPECT_EQ(found.second, expected.second) << "taxon " << x;
  EXPECT_EQ(found.value, expected.value) << "taxon " << x;
  return found;
}

constexpr reference::Stages kChecked{CheckedSelectTriple, CheckedUpDist, CheckedBestPlacedPair};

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
  const Outcome fast = Capture([&](std::string& out) {
    return TriangleTree(AsRead(square), Names(n), n, out);
  });
  const Outcome checked = Capture([&](std::string& out) {
    return reference::TriangleTree(kChecked, AsRead(square), Names(n), n, out);
  });
  EXPECT_EQ(fast.result, checked.result);
  EXPECT_EQ(fast.tree, checked.tree);
  EXPECT_EQ(fast.stdoutText, checked.stdoutText);
  EXPECT_EQ(fast.stderrText, checked.stderrText);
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

// The floor of the pair (T1, T3) is exactly the perimeter of (T1, T3, T4),
// which beats the first triple by 5 units of 2^-22, just over the tolerance:
// the pruning must still visit it.
TEST(SelectTriple, VisitsATripleWhoseFloorIsItsPerimeter) {
  constexpr double kShorter = 1 - 5 * 0x1p-22;
  const std::vector<std::vector<double>> square = {
      {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, kShorter}, {1, 1, kShorter, 0}};
  for (auto select : {reference::SelectTriple, SelectTriple}) {
    ASSERT_EQ(loadXt(AsRead(square), Names(4), 4), 1);
    sortXt();
    int t1 = 0, t2 = 0, t3 = 0;
    EXPECT_EQ(select(t1, t2, t3), 1);
    EXPECT_EQ(std::vector<int>({t1, t2, t3}), std::vector<int>({1, 3, 4}));
    FreeTab();
  }
}

}  // namespace
}  // namespace tritree
