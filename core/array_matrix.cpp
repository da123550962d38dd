#include "tritree/array_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/distance_storage.h"

namespace tritree {

namespace {

// Rows and columns of a tile: a tile of each triangle fits in the first
// levels of cache, so that the lower triangle, read down its columns, costs
// no more than the upper one.
constexpr int kTile = 64;

// An array's entry as the triangle holds it: a NaN is missing.
template <class Value>
float Stored(Value value) {
  return std::isnan(value) ? -1.0f : static_cast<float>(value);
}

template <class Value>
class SquareArray {
 public:
  SquareArray(const Value* data, std::ptrdiff_t rowStride, std::ptrdiff_t columnStride)
      : data_(data), rowStride_(rowStride), columnStride_(columnStride) {}
  float operator()(int i, int j) const { return Stored(data_[i * rowStride_ + j * columnStride_]); }

 private:
  const Value* data_;
  std::ptrdiff_t rowStride_;
  std::ptrdiff_t columnStride_;
};

struct PendingMean {
  int i;
  int j;
  double mean;
};

// Fills rows [first, last) of the triangle, tile by tile. At single
// precision, a mean that needs double precision is left in `pending`.
template <class Value>
void FillRows(SingleTriangularMatrix& triangle, const SquareArray<Value>& array, int n, int first, int last,
              bool& averaged, std::vector<PendingMean>& pending) {
  for (int i = first; i < last; ++i) triangle.NewRow(static_cast<std::size_t>(n - i - 1));
  for (int tile = first; tile < n; tile += kTile) {
    const int tileEnd = std::min(n, tile + kTile);
    for (int i = first; i < last; ++i) {
      const std::span<float> row = triangle.Row(i);
      for (int j = std::max(tile, i + 1); j < tileEnd; ++j) {
        float& cell = row[static_cast<std::size_t>(j - i - 1)];
        cell = array(i, j);
        double mean;
        switch (SymmetrizeSingle(cell, array(j, i), mean)) {
          case SingleAveraging::kSame:
            break;
          case SingleAveraging::kAveraged:
            averaged = true;
            break;
          case SingleAveraging::kNeedsDouble:
            averaged = true;
            pending.push_back({i, j, mean});
            break;
        }
      }
    }
  }
}

template <class Value>
void FillRows(TriangularMatrix& triangle, const SquareArray<Value>& array, int n, int first, int last,
              bool& averaged) {
  for (int i = first; i < last; ++i) triangle.NewRow(static_cast<std::size_t>(n - i - 1));
  for (int tile = first; tile < n; tile += kTile) {
    const int tileEnd = std::min(n, tile + kTile);
    for (int i = first; i < last; ++i) {
      const std::span<double> row = triangle.Row(i);
      for (int j = std::max(tile, i + 1); j < tileEnd; ++j) {
        double& cell = row[static_cast<std::size_t>(j - i - 1)];
        cell = array(i, j);
        if (!Symmetrize(cell, array(j, i))) averaged = true;
      }
    }
  }
}

// A band of kTile rows at a time: once a band holds a mean that single
// precision cannot, the rows so far are widened and the rest are read at
// double precision.
template <class Value>
DistanceMatrix FromSquare(std::vector<std::string> names, const SquareArray<Value>& array) {
  const int n = static_cast<int>(names.size());
  bool averaged = false;
  SingleTriangularMatrix singles;
  std::vector<PendingMean> pending;
  int first = 0;
  for (; first < n && pending.empty(); first += kTile)
    FillRows(singles, array, n, first, std::min(n, first + kTile), averaged, pending);
  if (pending.empty()) return DistanceMatrix(std::move(names), std::move(singles), averaged);
  TriangularMatrix doubles = std::move(singles).ConvertedAndReleased<double>();
  for (const PendingMean& entry : pending) doubles(entry.i, entry.j) = entry.mean;
  for (; first < n; first += kTile) FillRows(doubles, array, n, first, std::min(n, first + kTile), averaged);
  return DistanceMatrix(std::move(names), std::move(doubles), averaged);
}

}  // namespace

DistanceMatrix MatrixFromArray(std::vector<std::string> names, const float* data, std::ptrdiff_t rowStride,
                               std::ptrdiff_t columnStride) {
  return FromSquare(std::move(names), SquareArray<float>(data, rowStride, columnStride));
}

DistanceMatrix MatrixFromArray(std::vector<std::string> names, const double* data, std::ptrdiff_t rowStride,
                               std::ptrdiff_t columnStride) {
  return FromSquare(std::move(names), SquareArray<double>(data, rowStride, columnStride));
}

}  // namespace tritree
