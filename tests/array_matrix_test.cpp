// A matrix made from a square array in memory holds what the reader makes
// of the same numbers written as text: the same distances, at the same
// precision, the same pairs averaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/distance_storage.h"
#include "tritree/array_matrix.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

struct Square {
  int n;
  std::vector<double> entries;  // row-major; NaN for a missing one
  double& at(int i, int j) { return entries[static_cast<std::size_t>(i * n + j)]; }
};

Square RandomSquare(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> distance(0.5f, 20.0f);
  Square square{n, std::vector<double>(static_cast<std::size_t>(n) * n, 0.0)};
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) square.at(i, j) = square.at(j, i) = distance(random);
  return square;
}

// The square as the reader's text: a missing entry is -1, every float
// written so that it reads back exactly.
std::string Text(Square& square) {
  std::string text = std::to_string(square.n);
  text += '\n';
  char number[32];
  for (int i = 0; i < square.n; ++i) {
    text += 't';
    text += std::to_string(i);
    for (int j = 0; j < square.n; ++j) {
      const double value = std::isnan(square.at(i, j)) ? -1.0 : square.at(i, j);
      std::snprintf(number, sizeof number, " %.9g", value);
      text += number;
    }
    text += "\n";
  }
  return text;
}

// The square's entries laid out along the given strides, every other
// element a decoy that a wrong index would read.
template <class Value>
std::vector<Value> Laid(const Square& square, int rowStride, int columnStride) {
  std::vector<Value> laid(static_cast<std::size_t>(square.n * std::max(rowStride, columnStride)) * 2, 777.0f);
  for (int i = 0; i < square.n; ++i)
    for (int j = 0; j < square.n; ++j)
      laid[static_cast<std::size_t>(i * rowStride + j * columnStride)] =
          static_cast<Value>(square.entries[static_cast<std::size_t>(i * square.n + j)]);
  return laid;
}

void ExpectAsRead(Square square, const std::string& what) {
  const std::string text = Text(square);
  const DistanceMatrix read = *MatrixReader::OfText(text).Next();
  const int n = square.n;
  // Rows in order, the transpose (the same pairs, entries swapped), and
  // neither side contiguous, as a slice of a larger array is.
  for (const auto& [rowStride, columnStride] : {std::pair{n, 1}, std::pair{1, n}, std::pair{2 * n + 3, 2}}) {
    SCOPED_TRACE(what + ", strides " + std::to_string(rowStride) + " and " + std::to_string(columnStride));
    const std::vector<double> doubles = Laid<double>(square, rowStride, columnStride);
    const std::vector<float> singles = Laid<float>(square, rowStride, columnStride);
    // And with the bands shared out on threads.
    ThreadPool pool(3);
    for (const DistanceMatrix& made :
         {MatrixFromArray(read.names(), doubles.data(), rowStride, columnStride),
          MatrixFromArray(read.names(), singles.data(), rowStride, columnStride),
          MatrixFromArray(read.names(), doubles.data(), rowStride, columnStride, &pool),
          MatrixFromArray(read.names(), singles.data(), rowStride, columnStride, &pool)}) {
      ASSERT_EQ(made.size(), read.size());
      EXPECT_EQ(made.averaged(), read.averaged());
      EXPECT_EQ(DistanceStorage::SinglePrecision(made), DistanceStorage::SinglePrecision(read));
      for (int i = 0; i < read.size(); ++i)
        for (int j = i + 1; j < read.size(); ++j) ASSERT_EQ(made(i, j), read(i, j)) << i << ", " << j;
    }
  }
}

TEST(MatrixFromArray, HoldsWhatTheReaderReads) {
  const float one = 1.0f;
  const double oneUp = std::nextafter(one, 2.0f);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> nans;     // (i, j): entry (i, j) is NaN
    std::vector<std::pair<int, int>> skewed;   // (i, j): entry (j, i) differs
    std::vector<std::pair<int, int>> oneUlp;   // (i, j): 1 and the next float
    std::vector<std::pair<int, int>> negative;  // (i, j): entry (i, j) is -3
  };
  const Case cases[] = {
      {"symmetric", {}, {}, {}, {}},
      {"missing, both entries or one", {{0, 5}, {5, 0}, {3, 100}, {101, 7}}, {}, {}, {}},
      {"negative entries, averaged with a positive twin as the reader does", {}, {}, {}, {{4, 9}, {9, 4}, {60, 2}}},
      {"pairs averaged at single precision", {}, {{0, 1}, {80, 140}}, {}, {}},
      {"a mean that needs double precision in the first band", {}, {{0, 1}}, {{2, 3}, {100, 120}}, {}},
      {"a mean that needs double precision in a later band", {}, {{0, 1}}, {{70, 71}, {10, 149}}, {}},
  };
  for (const Case& c : cases) {
    Square square = RandomSquare(150, 3);
    for (auto [i, j] : c.nans) square.at(i, j) = std::numeric_limits<double>::quiet_NaN();
    for (auto [i, j] : c.skewed) square.at(j, i) = square.at(i, j) + 1.5;
    for (auto [i, j] : c.oneUlp) {
      square.at(i, j) = one;
      square.at(j, i) = oneUp;
    }
    for (auto [i, j] : c.negative) square.at(i, j) = -3.0;
    ExpectAsRead(square, c.what);
  }
}

TEST(MatrixFromArray, EmptyAndOneTaxon) {
  EXPECT_EQ(MatrixFromArray({}, static_cast<const float*>(nullptr), 0, 1).size(), 0);
  const double alone = 0.0;
  EXPECT_EQ(MatrixFromArray({"a"}, &alone, 1, 1).size(), 1);
}

}  // namespace
}  // namespace tritree
