#pragma once

#include "tritree/thread_pool.h"
#include "tritree/tree.h"
#include "tritree/triangular_matrix.h"

namespace tritree {

// The tree after rounds of nearest-neighbour interchanges that shorten its
// balanced minimum-evolution length (Desper & Gascuel 2002) over a
// complete matrix of `distances` by taxon, with the balanced branch lengths
// of the tree it ends on. Each round takes the averages between every two
// subtrees that face away from each other (O(n²) time and memory, in
// pieces on `pool` when there is one), makes every interchange that
// shortens the tree and touches no node of another made before it (the
// best first), and keeps the round when the whole tree came out shorter,
// else makes its best interchange alone; it stops when none shortens the
// tree, or after `rounds`. The tree's root (an inner node of three
// children) and its leaves stay where they are. A tree of fewer than four
// taxa, or whose inner nodes other than the root do not all have two
// children, is handed back as it stands.
Tree RefinedByNni(const Tree& tree, const TriangularMatrix& distances, ThreadPool* pool, int rounds);

// The rounds that a build's refinement makes at most.
inline constexpr int kNniRounds = 20;

}  // namespace tritree
