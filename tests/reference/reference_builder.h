#pragma once

// The builder's straightforward stages, kept beside the tests to check the
// program's fast ones against: the plain triple loop, path lengths by one
// marked path per placed taxon summed in node-number order, and the plain
// double loop over pairs of placed taxa. They work on a build's own tables.

#include "methods/triangle/smallest.h"
#include "methods/triangle/triangle_build.h"
#include "tritree/build.h"

namespace tritree::reference {

bool SelectStartingTriple(TriangleBuild& build, int& first, int& second, int& third);
void StorePathLengthsFrom(TriangleBuild& build, int x);
Smallest BestPlacedPair(TriangleBuild& build, int x);

// The stages that differ between a build and the reference build.
struct Stages {
  bool (*selectStartingTriple)(TriangleBuild&, int&, int&, int&);
  void (*storePathLengthsFrom)(TriangleBuild&, int);
  Smallest (*bestPlacedPair)(TriangleBuild&, int);
};

inline constexpr Stages kStraightforward{SelectStartingTriple, StorePathLengthsFrom, BestPlacedPair};

// BuildTriangleTree with the given stages in place of the program's.
TreeResult BuildTriangleTree(const Stages& stages, DistanceMatrix matrix);

}  // namespace tritree::reference
