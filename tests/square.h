#pragma once

// Test matrices written out in full, as a reader of the input sees them.

#include <string>
#include <utility>
#include <vector>

#include "tritree/distance_matrix.h"

namespace tritree::testing {

using Square = std::vector<std::vector<double>>;

inline std::vector<std::string> Names(int n) {
  std::vector<std::string> names;
  for (int t = 1; t <= n; ++t) names.push_back(std::string("T").append(std::to_string(t)));
  return names;
}

// The matrix of a square, its taxa named T1, T2, ...
inline DistanceMatrix Named(const Square& square) {
  return DistanceMatrix::FromRows(Names(static_cast<int>(square.size())), square);
}

// n taxa all at the same distance, with the listed pairs (1-based) missing.
inline Square Uniform(int n, double distance, const std::vector<std::pair<int, int>>& missing = {}) {
  Square square(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), distance));
  for (int i = 0; i < n; ++i) square[i][i] = 0;
  for (auto [a, b] : missing) square[a - 1][b - 1] = square[b - 1][a - 1] = -1;
  return square;
}

// The matrix of examples/five.txt: an exact tree metric of five taxa.
inline Square FiveTaxa() {
  return {{0, 3, 5, 6, 2.5}, {3, 0, 6, 7, 3.5}, {5, 6, 0, 7, 4.5}, {6, 7, 7, 0, 5.5},
          {2.5, 3.5, 4.5, 5.5, 0}};
}

inline constexpr const char* kFiveTaxaTree =
    "(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);";

}  // namespace tritree::testing
