#pragma once

// Neighbor joining and BioNJ done the long way, to check the library's
// engine against on complete matrices: every step recomputes each node's
// row sum from scratch and scans every pair of active nodes. O(n^3), no
// pruning, no incremental bookkeeping; built only on the public interface.

#include "tritree/build.h"
#include "tritree/distance_matrix.h"
#include "tritree/tree.h"

namespace tritree::reference {

struct JoinedTree {
  Tree tree;
  // Whether some join won over another pair by less than rounding can
  // account for. In exact arithmetic that pair may have tied and won on
  // distance or ids, so another correct program may have joined it instead.
  bool closeCall;
};

// The tree of `method` (kNeighborJoining or kBioNJ) over a complete matrix
// of at least two taxa, in the form the library gives it: leaves are nodes
// 0..n-1, the k-th join makes node n+k, the last three nodes hang from the
// root in id order and each join's two nodes follow in id order. Throws
// std::invalid_argument for a missing distance, fewer than two taxa or
// another method.
JoinedTree JoinNeighbors(const DistanceMatrix& matrix, Method method);

}  // namespace tritree::reference
