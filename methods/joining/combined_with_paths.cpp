#include "methods/joining/combined_with_paths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/in_pieces.h"
#include "tritree/path_lengths.h"

namespace tritree {

CombinedWithPaths CombineWithPaths(const DistanceMatrix& given, const SingleTriangularMatrix& variances,
                                   const Tree& tree, ThreadPool* pool) {
  const int n = given.size();
  if (variances.size() != n) throw std::invalid_argument("the variances are not over the matrix's taxa");
  const auto count = static_cast<std::size_t>(n);
  const std::size_t rowsEach = TriangleRowsEach(count);
  // ρ, the geometric mean, from each row's sum of logarithms, the rows
  // summed in order: the same for any number of pieces.
  std::vector<double> rowRatios(count, 0.0);
  std::vector<long> rowPairs(count, 0);
  InPieces(pool, count, rowsEach, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const std::span<const float> v = variances.Row(static_cast<int>(i));
      for (std::size_t j = i + 1; j < count; ++j) {
        const double d = given(static_cast<int>(i), static_cast<int>(j));
        if (d > 0 && v[j - i - 1] > 0 && std::isfinite(v[j - i - 1]))
          rowRatios[i] += std::log(v[j - i - 1] / d), ++rowPairs[i];
      }
    }
  });
  double ratioSum = 0;
  long pairs = 0;
  for (std::size_t i = 0; i < count; ++i) ratioSum += rowRatios[i], pairs += rowPairs[i];
  const double ratio = pairs > 0 ? std::exp(ratioSum / static_cast<double>(pairs)) : 1.0;

  std::vector<int> leafOf(count);
  for (int t = 0; t < n; ++t) leafOf[static_cast<std::size_t>(t)] = tree.LeafOf(t);
  CombinedWithPaths combined;
  std::vector<std::span<double>> rows(count);
  std::vector<std::span<float>> varianceRows(count);
  for (std::size_t i = 0; i < count; ++i) {
    rows[i] = combined.distances.NewRow(count - 1 - i);
    varianceRows[i] = combined.variances.NewRow(count - 1 - i);
  }
  InPieces(pool, count, rowsEach, [&](std::size_t, std::size_t first, std::size_t last) {
    std::vector<double> fromLeaf;
    for (std::size_t i = first; i < last; ++i) {
      if (i + 1 < count) PathLengthsFrom(tree, leafOf[i], fromLeaf);
      const std::span<const float> v = variances.Row(static_cast<int>(i));
      for (std::size_t j = i + 1; j < count; ++j) {
        const double path = std::max(0.0, fromLeaf[static_cast<std::size_t>(leafOf[j])]);
        const double pathVariance = ratio * path;
        const double d = given(static_cast<int>(i), static_cast<int>(j));
        const double variance = v[j - i - 1];
        double& cell = rows[i][j - i - 1];
        float& cellVariance = varianceRows[i][j - i - 1];
        if (d < 0 || !(variance >= 0)) {
          // Missing: the path length; measured without a variance: as it is.
          cell = d < 0 ? path : d;
          cellVariance = static_cast<float>(d < 0 ? pathVariance : -1.0);
        } else if (std::isinf(variance)) {
          // Known to tell nothing.
          cell = path;
          cellVariance = static_cast<float>(pathVariance);
        } else if (variance + pathVariance > 0) {
          cell = (d * pathVariance + path * variance) / (variance + pathVariance);
          cellVariance = static_cast<float>(variance * pathVariance / (variance + pathVariance));
        } else {
          cell = d;
          cellVariance = 0;
        }
      }
    }
  });
  return combined;
}


}  // namespace tritree
