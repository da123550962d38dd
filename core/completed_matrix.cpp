// A matrix completed from its tree: the given distances at single
// precision, and the tree's path lengths where they were missing.

#include <utility>

#include "tritree/build.h"

namespace tritree {

CompletedMatrix::CompletedMatrix(std::vector<std::string> names, std::vector<float> given,
                                 TriangularMatrix pathLengths, std::vector<bool> placed)
    : names_(std::move(names)),
      given_(std::move(given)),
      pathLengths_(std::move(pathLengths)),
      placed_(std::move(placed)) {}

std::size_t CompletedMatrix::GivenIndex(int i, int j) const {
  if (i > j) std::swap(i, j);
  const auto row = static_cast<std::size_t>(i);
  const auto n = names_.size();
  // Rows before row i hold (n - 1) + (n - 2) + ... + (n - i) cells.
  return row * n - row * (row + 1) / 2 + static_cast<std::size_t>(j - i - 1);
}

CompletedMatrix::Entry CompletedMatrix::operator()(int i, int j) const {
  if (i == j) return {0.0, false};
  const float given = given_[GivenIndex(i, j)];
  if (given < 0 && placed(i) && placed(j)) return {pathLengths_(i, j), true};
  return {given, false};
}

}  // namespace tritree
