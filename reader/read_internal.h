#pragma once

// The reader's parts that its tests reach directly.

#include <string_view>

#include "byte_source.h"
#include "tritree/distance_matrix.h"

namespace tritree {

DistanceMatrix ReadMatrix(ByteSource& source);

// Averages the pair of entries of one distance when its second entry
// differs from the first (a NaN differs from everything). Returns false when
// it averaged.
bool Symmetrize(double& stored, double arriving);

// Parses a whole token as a single-precision number. False when the token
// is not wholly a number.
bool ParseDistance(std::string_view token, float& value);

}  // namespace tritree
