#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tritree {

// A symmetric n x n matrix of doubles without its diagonal, stored once:
// row i keeps the cells (i, j) for j > i. Rows are appended one at a time,
// so a reader can allocate them as its records arrive instead of trusting a
// count it has not yet seen backed by data. Once complete, row i holds
// size() - 1 - i cells. Indices are 0-based.
//
// Rows are laid end to end in chunks of up to 64 MiB. The builder often reads the
// distances from one taxon to all others, which is a walk down a column,
// one row per cell; on Linux the chunks therefore ask for huge pages, so
// that such a walk does not also miss the address translation cache at
// every cell.
class TriangularMatrix {
 public:
  TriangularMatrix() = default;
  TriangularMatrix(TriangularMatrix&&) = default;
  TriangularMatrix& operator=(TriangularMatrix&&) = default;
  TriangularMatrix(const TriangularMatrix& other) {
    for (int i = 0; i < other.size(); ++i)
      AppendRow({other.rows_[static_cast<std::size_t>(i)],
                 static_cast<std::size_t>(other.size() - 1 - i)});
  }
  TriangularMatrix& operator=(const TriangularMatrix& other) {
    if (this != &other) *this = TriangularMatrix(other);
    return *this;
  }

  // The number of rows appended so far.
  int size() const { return static_cast<int>(rows_.size()); }

  // Appends the next row, of `count` cells (the distances from taxon size()
  // to every later taxon), for the caller to fill.
  std::span<double> NewRow(std::size_t count) {
    if (count > room_) NewChunk(count);
    const std::span<double> row(next_, count);
    next_ += count;
    room_ -= count;
    rows_.push_back(row.data());
    return row;
  }

  void AppendRow(std::span<const double> later) {
    std::copy(later.begin(), later.end(), NewRow(later.size()).begin());
  }

  // The cell (i, j) = (j, i), for i != j.
  double& operator()(int i, int j) {
    if (i > j) std::swap(i, j);
    return rows_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j - i - 1)];
  }
  const double& operator()(int i, int j) const {
    return const_cast<TriangularMatrix&>(*this)(i, j);
  }

 private:
  struct Release {
    void operator()(double* chunk) const { std::free(chunk); }
  };

  // Opens a chunk with room for at least `leastCells` cells. Throws
  // std::bad_alloc when memory runs out.
  void NewChunk(std::size_t leastCells);

  std::vector<double*> rows_;
  std::vector<std::unique_ptr<double, Release>> chunks_;
  double* next_ = nullptr;  // the free part of the last chunk
  std::size_t room_ = 0;
};

}  // namespace tritree
