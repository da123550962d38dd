#pragma once

#include <string>
#include <vector>

#include "tritree/triangular_matrix.h"

namespace tritree {

// Distances between named taxa. Taxa are numbered from 0 in input order; a
// negative distance means that it is missing. The number of taxa is the
// number of names, and the triangle holds one row per name.
class DistanceMatrix {
 public:
  DistanceMatrix() = default;

  // Throws std::invalid_argument when `distances` does not hold one row
  // per name. `averaged` tells whether some pair of entries was averaged on
  // the way in.
  DistanceMatrix(std::vector<std::string> names, TriangularMatrix distances,
                 bool averaged = false);

  // From full rows of n distances each, as a matrix file gives them: the
  // diagonal is ignored, and each pair whose two entries differ is averaged
  // (a NaN differs from everything, itself included). Values are kept at
  // the precision given. Throws std::invalid_argument for rows of the
  // wrong length.
  static DistanceMatrix FromRows(std::vector<std::string> names,
                                 const std::vector<std::vector<double>>& rows);

  int size() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& names() const { return names_; }

  // The distance between taxa i and j, i != j; negative when missing.
  double operator()(int i, int j) const { return distances_(i, j); }
  bool missing(int i, int j) const { return distances_(i, j) < 0; }

  // Whether some pair of entries differed and was averaged.
  bool averaged() const { return averaged_; }

  const TriangularMatrix& distances() const { return distances_; }
  TriangularMatrix& distances() { return distances_; }

 private:
  std::vector<std::string> names_;
  TriangularMatrix distances_;
  bool averaged_ = false;
};

}  // namespace tritree
