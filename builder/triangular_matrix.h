#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tritree {

// A symmetric n x n matrix of doubles without its diagonal, stored once:
// row i keeps the cells (i, j) for j > i. Rows are appended one at a time,
// so a reader can allocate them as its records arrive instead of trusting a
// count it has not yet seen backed by data. Indices are 0-based.
class TriangularMatrix {
 public:
  TriangularMatrix() = default;

  // The number of rows appended so far.
  int size() const { return static_cast<int>(rows_.size()); }

  // Appends the next row: the distances from taxon size() to every later taxon.
  void AppendRow(std::span<const double> later) {
    auto row = std::make_unique_for_overwrite<double[]>(later.size());
    std::copy(later.begin(), later.end(), row.get());
    rows_.push_back(std::move(row));
  }

  // The cell (i, j) = (j, i), for i != j.
  double& operator()(int i, int j) {
    if (i > j) std::swap(i, j);
    return rows_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j - i - 1)];
  }
  double operator()(int i, int j) const {
    return const_cast<TriangularMatrix&>(*this)(i, j);
  }

 private:
  std::vector<std::unique_ptr<double[]>> rows_;
};

}  // namespace tritree
