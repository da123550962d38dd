#pragma once

#include "tritree/build.h"

namespace tritree {

// Builds the tree of a method of the neighbor-joining family.
TreeResult JoinNeighbors(DistanceMatrix matrix, const BuildOptions& options);

}  // namespace tritree
