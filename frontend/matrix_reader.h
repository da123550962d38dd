#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "triangular_matrix.h"

namespace tritree {

// Input that cannot be read as a matrix; what() is the one-line message.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Matrix {
  int n = 0;
  std::vector<std::string> names;
  TriangularMatrix distances;
  bool symmetric = true;  // false when some pair of entries was averaged
};

// Reads the count, then n records of a name and n distances, each distance
// rounded to single precision and widened. Each pair of entries that differ
// is averaged as its second entry arrives. Whatever follows the last record
// is not read. Throws InputError for input that is not such a matrix.
Matrix ReadMatrix(std::FILE* stream);

// Averages the pair of entries of one distance when its second entry
// differs from the first (a NaN differs from everything). Returns false when
// it averaged.
bool Symmetrize(double& stored, double arriving);

// Text quoted for a message, safe on a terminal: printable UTF-8 as it
// stands, any other byte as \xNN, cut after `maxBytes` bytes with "...".
std::string Shown(std::string_view text, std::size_t maxBytes = 60);

// Parses a whole token as a single-precision number. False when the token
// is not wholly a number.
bool ParseDistance(std::string_view token, float& value);

}  // namespace tritree
