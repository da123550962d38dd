// Completion: the tree's path lengths replace the missing distances, taken
// from Xdst, where the insertions leave the path length of every pair of
// placed taxa that missed its distance.

#include "complete.h"

#include <utility>

#include "state.h"

namespace tritree {
namespace {

// Distances are read at single precision, so a float keeps a given one at
// half the memory; only averaging can add bits, which the output drops.
std::vector<float> GivenDistances(const TriangularMatrix& matrix, int n) {
  std::vector<float> given;
  given.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double d = matrix(i, j);
      given.push_back(d < 0 ? -1.0f : static_cast<float>(d));
    }
  return given;
}

std::vector<bool> PlacedTaxa(int n) {
  std::vector<bool> placed(static_cast<std::size_t>(n), false);
  for (int k = 1; k <= NbPl; ++k) placed[static_cast<std::size_t>(Xt[k].placed - 1)] = true;
  return placed;
}

}  // namespace

CompletedMatrix::CompletedMatrix(int n, std::vector<float> given, TriangularMatrix pathLengths,
                                 std::vector<bool> placed)
    : n_(n),
      given_(std::move(given)),
      pathLengths_(std::move(pathLengths)),
      placed_(std::move(placed)) {}

std::size_t CompletedMatrix::GivenIndex(int i, int j) const {
  if (i > j) std::swap(i, j);
  const auto row = static_cast<std::size_t>(i);
  const auto n = static_cast<std::size_t>(n_);
  // Rows before row i hold (n - 1) + (n - 2) + ... + (n - i) cells.
  return row * n - row * (row + 1) / 2 + static_cast<std::size_t>(j - i - 1);
}

CompletedMatrix::Entry CompletedMatrix::operator()(int i, int j) const {
  if (i == j) return {0.0, false};
  const float given = given_[GivenIndex(i, j)];
  if (given < 0 && placed_[static_cast<std::size_t>(i)] && placed_[static_cast<std::size_t>(j)])
    return {pathLengths_(i, j), true};
  return {given, false};
}

int CompleteMatrix(TriangularMatrix matrix, const std::vector<std::string>& names, int n,
                   CompletedMatrix& out) {
  std::vector<float> given = GivenDistances(matrix, n);
  const int result = loadXt(std::move(matrix), names, n) && PlaceTaxa();
  if (result) out = CompletedMatrix(n, std::move(given), std::move(Xdst), PlacedTaxa(n));
  FreeTab();
  return result;
}

}  // namespace tritree
