#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "triangular_matrix.h"

namespace tritree {

// A distance matrix whose missing distances between placed taxa have been
// replaced by path lengths of its triangle tree. Indices are 0-based.
class CompletedMatrix {
 public:
  struct Entry {
    double value;   // a given distance at single precision (-1 while
                    // missing), or a path length at double precision
    bool fromTree;  // whether value is a path length of the tree
  };

  CompletedMatrix() = default;
  // `given` holds the upper triangle row by row at single precision, -1 for
  // a missing distance; `pathLengths` the builder's distances after every
  // insertion; `placed` which taxa are in the tree.
  CompletedMatrix(int n, std::vector<float> given, TriangularMatrix pathLengths,
                  std::vector<bool> placed);

  int size() const { return n_; }

  // The entry (i, j) = (j, i); 0 on the diagonal.
  Entry operator()(int i, int j) const;

 private:
  std::size_t GivenIndex(int i, int j) const;

  int n_ = 0;
  std::vector<float> given_;
  TriangularMatrix pathLengths_;
  std::vector<bool> placed_;
};

// Builds the triangle insertion tree exactly as TriangleTree does, with the
// same arguments, messages and result, and on success leaves in `out` the
// matrix completed from it. Known distances are kept as given; a missing
// distance between two placed taxa becomes their path length in the tree;
// one involving a taxon that could not be placed stays missing. `matrix` is
// consumed; its known distances are kept at single precision meanwhile.
// Running out of memory throws std::bad_alloc.
int CompleteMatrix(TriangularMatrix matrix, const std::vector<std::string>& names, int n,
                   CompletedMatrix& out);

}  // namespace tritree
