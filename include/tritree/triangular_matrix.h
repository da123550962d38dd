#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)
namespace tritree {

namespace detail {
// Memory for a chunk of cells of `cellBytes` each, with room for at least
// `leastCells`; see BasicTriangularMatrix. Returns the chunk, to be released
// with std::free, and sets `cells` to its room. Throws std::bad_alloc when
// memory runs out.
void* NewTriangleChunk(std::size_t leastCells, std::size_t cellBytes, std::size_t& cells);
}  // namespace detail

// A symmetric n x n matrix without its diagonal, stored once: row i keeps
// the cells (i, j) for j > i, one fewer than the row before it. Rows are
// appended one at a time, so a reader
// can allocate them as its records arrive instead of trusting a count it
// has not yet seen backed by data. Once complete, row i holds size() - 1 - i
// cells. Indices are 0-based.
//
// Rows are laid end to end in chunks of up to 64 MiB. The builder often reads the
// distances from one taxon to all others, which is a walk down a column,
// one row per cell; on Linux the chunks therefore ask for huge pages, so
// that such a walk does not also miss the address translation cache at
// every cell.
template <class Cell>
class BasicTriangularMatrix {
 public:
  BasicTriangularMatrix() = default;
  BasicTriangularMatrix(BasicTriangularMatrix&&) = default;
  BasicTriangularMatrix& operator=(BasicTriangularMatrix&&) = default;
  BasicTriangularMatrix(const BasicTriangularMatrix& other) {
    for (int i = 0; i < other.size(); ++i) AppendRow(other.Row(i));
  }
  BasicTriangularMatrix& operator=(const BasicTriangularMatrix& other) {
    if (this != &other) *this = BasicTriangularMatrix(other);
    return *this;
  }

  // The number of rows appended so far.
  int size() const { return static_cast<int>(rows_.size()); }

  // Appends the next row, of `count` cells (the distances from taxon size()
  // to every later taxon), for the caller to fill.
  std::span<Cell> NewRow(std::size_t count) {
    if (rows_.empty()) firstRowCells_ = count;
    if (count > room_) NewChunk(count);
    const std::span<Cell> row(next_, count);
    next_ += count;
    room_ -= count;
    rows_.push_back(row.data());
    return row;
  }

  template <class From>
  void AppendRow(std::span<const From> later) {
    std::copy(later.begin(), later.end(), NewRow(later.size()).begin());
  }
  template <class From>
  void AppendRow(const std::vector<From>& later) {
    AppendRow(std::span<const From>(later));
  }

  // Row i: the cells (i, j) for j > i, one fewer than in the row before.
  std::span<Cell> Row(int i) {
    return {rows_[static_cast<std::size_t>(i)], firstRowCells_ - static_cast<std::size_t>(i)};
  }
  std::span<const Cell> Row(int i) const { return const_cast<BasicTriangularMatrix&>(*this).Row(i); }

  // The cell (i, j) = (j, i), for i != j.
  Cell& operator()(int i, int j) {
    if (i > j) std::swap(i, j);
    return rows_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j - i - 1)];
  }
  const Cell& operator()(int i, int j) const {
    return const_cast<BasicTriangularMatrix&>(*this)(i, j);
  }

  // The same cells in another type, converted a row at a time while this
  // matrix's chunks are released as soon as their rows are copied, so that
  // the two never both stand whole in memory.
  template <class To>
  BasicTriangularMatrix<To> ConvertedAndReleased() && {
    BasicTriangularMatrix<To> converted;
    std::size_t chunk = 0;
    for (int i = 0; i < size(); ++i) {
      converted.AppendRow(std::as_const(*this).Row(i));
      const bool lastInChunk = i + 1 == size() || !Holds(chunk, rows_[static_cast<std::size_t>(i) + 1]);
      if (lastInChunk && chunk < chunks_.size()) chunks_[chunk++].reset();
    }
    *this = BasicTriangularMatrix();
    return converted;
  }

 private:
  struct Release {
    void operator()(Cell* chunk) const { std::free(chunk); }
  };

  void NewChunk(std::size_t leastCells) {
    std::size_t cells = 0;
    chunks_.emplace_back(static_cast<Cell*>(detail::NewTriangleChunk(leastCells, sizeof(Cell), cells)));
    chunkEnds_.push_back(chunks_.back().get() + cells);
    next_ = chunks_.back().get();
    room_ = cells;
  }

  // Whether the row starting at `row` lies in chunk k.
  bool Holds(std::size_t k, const Cell* row) const {
    return k < chunks_.size() && chunks_[k] != nullptr && row >= chunks_[k].get() && row < chunkEnds_[k];
  }

  std::vector<Cell*> rows_;
  std::vector<std::unique_ptr<Cell, Release>> chunks_;
  std::vector<const Cell*> chunkEnds_;
  std::size_t firstRowCells_ = 0;
  Cell* next_ = nullptr;  // the free part of the last chunk
  std::size_t room_ = 0;
};

// Distances computed by the builds, and any given at more than single precision.
using TriangularMatrix = BasicTriangularMatrix<double>;
// Distances as a matrix file gives them: single-precision numbers, at half the memory.
using SingleTriangularMatrix = BasicTriangularMatrix<float>;

}  // namespace tritree
#pragma GCC visibility pop
