#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tritree/triangular_matrix.h"

namespace tritree {

// Which distances are known, one bit per ordered pair of taxa (numbered
// from 1): the ordering asks, for one taxon after another, about its
// distances to many others, which in the triangle would be a walk down a
// column with a cache miss per distance. A row of bits per taxon keeps each
// such question within one short row; the n² bits take a thirty-second of
// the triangle's memory and live only while the ordering runs.
class KnownPairs {
 public:
  // Reads the loaded triangle, where a missing distance is negative.
  template <class Cell>
  void Build(const BasicTriangularMatrix<Cell>& distances) {
    const int taxa = distances.size();
    words_ = (static_cast<std::size_t>(taxa) + 63) / 64;
    bits_.assign(words_ * static_cast<std::size_t>(taxa), 0);
    // The stored rows go 64 at a time, side by side, so that the bits of
    // one column of those rows gather into a single word of its row.
    for (int first = 1; first <= taxa; first += 64) {
      const int last = std::min(first + 63, taxa);
      for (int j = first + 1; j <= taxa; ++j) {
        std::uint64_t column = 0;
        for (int i = first; i <= last && i < j; ++i) {
          if (distances(i - 1, j - 1) < 0) continue;
          column |= std::uint64_t{1} << (i - first);
          Set(i, j);
        }
        Word(j, first) |= column;
      }
    }
  }

  bool Known(int a, int b) const { return Word(a, b) >> ((b - 1) % 64) & 1; }

  void Release() { std::vector<std::uint64_t>().swap(bits_); }

 private:
  std::uint64_t& Word(int row, int column) {
    return bits_[static_cast<std::size_t>(row - 1) * words_ + static_cast<std::size_t>(column - 1) / 64];
  }
  std::uint64_t Word(int row, int column) const {
    return const_cast<KnownPairs&>(*this).Word(row, column);
  }
  void Set(int row, int column) { Word(row, column) |= std::uint64_t{1} << ((column - 1) % 64); }

  std::size_t words_ = 0;
  std::vector<std::uint64_t> bits_;
};

}  // namespace tritree
