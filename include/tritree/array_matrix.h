#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tritree/distance_matrix.h"

#pragma GCC visibility push(default)
namespace tritree {

class ThreadPool;

// A distance matrix from a square array of n x n numbers in memory (n the
// number of names), such as another language's array hands over: entry
// (i, j) is data[i * rowStride + j * columnStride], strides counted in
// elements. Only the two triangles are read, a tile at a time, straight
// into the matrix's own single-precision triangle; the diagonal is
// ignored. A NaN or a negative number is a missing distance. Each pair
// whose two entries differ (once rounded to single precision) is averaged
// as a matrix file's would be, at double precision when the mean needs it.
// The array is neither copied nor written. Given a pool, its threads read
// bands of rows at once; the matrix is the same for any number.
DistanceMatrix MatrixFromArray(std::vector<std::string> names, const float* data,
                               std::ptrdiff_t rowStride, std::ptrdiff_t columnStride,
                               ThreadPool* pool = nullptr);
DistanceMatrix MatrixFromArray(std::vector<std::string> names, const double* data,
                               std::ptrdiff_t rowStride, std::ptrdiff_t columnStride,
                               ThreadPool* pool = nullptr);

}  // namespace tritree
#pragma GCC visibility pop
