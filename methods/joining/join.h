#pragma once

#include "tritree/build.h"

namespace tritree {

// Builds the tree of a method of the neighbor-joining family.
TreeResult JoinNeighbors(DistanceMatrix matrix, const BuildOptions& options);

// Every path length between the taxa of a tree over taxa 0..n-1.
TriangularMatrix PathLengths(const Tree& tree, int n);

}  // namespace tritree
