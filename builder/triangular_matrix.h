#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
  double operator()(int i, int j) const {
    return const_cast<TriangularMatrix&>(*this)(i, j);
  }

 private:
  static constexpr std::size_t kHugePage = std::size_t{1} << 21;
  static constexpr std::size_t kChunkBytes = std::size_t{64} << 20;

  struct Release {
    void operator()(double* chunk) const { std::free(chunk); }
  };

  // Sized for the rows still to come, each one shorter than the last, up to
  // 64 MiB but never less than the row at hand; whole huge pages when that
  // is more than one.
  void NewChunk(std::size_t leastCells) {
    const std::size_t rowsToCome = leastCells * (leastCells + 1) / 2 * sizeof(double);
    std::size_t bytes = std::max(std::min(kChunkBytes, rowsToCome), leastCells * sizeof(double));
    if (bytes > kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    auto* chunk = static_cast<double*>(bytes > kHugePage ? std::aligned_alloc(kHugePage, bytes)
                                                         : std::malloc(std::max(bytes, sizeof(double))));
    if (chunk == nullptr) throw std::bad_alloc();
#if defined(__linux__)
    if (bytes > kHugePage) madvise(chunk, bytes, MADV_HUGEPAGE);  // only advice
#endif
    chunks_.emplace_back(chunk);
    next_ = chunk;
    room_ = bytes / sizeof(double);
  }

  std::vector<double*> rows_;
  std::vector<std::unique_ptr<double, Release>> chunks_;
  double* next_ = nullptr;  // the free part of the last chunk
  std::size_t room_ = 0;
};

}  // namespace tritree
