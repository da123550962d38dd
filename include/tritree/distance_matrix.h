#pragma once

#include <string>
#include <vector>

#include "tritree/triangular_matrix.h"

#pragma GCC visibility push(default)
namespace tritree {

// Distances between named taxa. Taxa are numbered from 0 in input order; a
// negative distance means that it is missing. The number of taxa is the
// number of names.
//
// The distances are held at single precision when they are given so, as a
// matrix file gives them (half the memory), and at double precision when
// they are given so or when averaging a pair of entries needed more bits.
class DistanceMatrix {
 public:
  DistanceMatrix() = default;

  // From the names and one triangle of distances, whose row i holds the
  // distances from taxon i to taxa i + 1 to n - 1. Throws
  // std::invalid_argument when `distances` does not hold one row per name.
  // `averaged` tells whether some pair of entries was averaged on the way
  // in.
  DistanceMatrix(std::vector<std::string> names, TriangularMatrix distances, bool averaged = false);
  DistanceMatrix(std::vector<std::string> names, SingleTriangularMatrix distances, bool averaged = false);

  // From full rows of n distances each, as a matrix file gives them: the
  // diagonal is ignored, and each pair whose two entries differ is averaged
  // (a NaN differs from everything, itself included). Values are kept at
  // the precision given. Throws std::invalid_argument for rows of the
  // wrong length.
  static DistanceMatrix FromRows(std::vector<std::string> names,
                                 const std::vector<std::vector<double>>& rows);

  // The number of taxa.
  int size() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& names() const { return names_; }

  // The distance between taxa i and j, i != j; negative when missing, that
  // is, not known.
  double operator()(int i, int j) const { return singlePrecision_ ? singles_(i, j) : doubles_(i, j); }
  bool missing(int i, int j) const { return (*this)(i, j) < 0; }

  // Whether some pair of entries differed and was averaged.
  bool averaged() const { return averaged_; }

 private:
  // The library's own readers and methods reach the storage through it.
  friend class DistanceStorage;

  void CheckRows(int rows) const;

  std::vector<std::string> names_;
  // The distances, in singles_ while singlePrecision_, else in doubles_.
  SingleTriangularMatrix singles_;
  TriangularMatrix doubles_;
  bool singlePrecision_ = true;
  bool averaged_ = false;
};

}  // namespace tritree
#pragma GCC visibility pop
