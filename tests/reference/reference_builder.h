#pragma once

// The builder's straightforward stages, kept beside the tests to check the
// program's fast ones against: the plain triple loop, path lengths by one
// marked path per placed taxon summed in node-number order, and the plain
// double loop over pairs of placed taxa. They work on a build's own tables,
// through its inspector.

#include "methods/triangle/smallest.h"
#include "methods/triangle/triangle_build_inspector.h"
#include "tritree/build.h"

namespace tritree::reference {

bool SelectStartingTriple(TriangleBuildInspector& build, int& first, int& second, int& third);
void StorePathLengthsFrom(TriangleBuildInspector& build, int x);
Smallest BestPlacedPair(TriangleBuildInspector& build, int x);

// The stages that differ between a build and the reference build.
struct Stages {
  bool (*selectStartingTriple)(TriangleBuildInspector&, int&, int&, int&);
  void (*storePathLengthsFrom)(TriangleBuildInspector&, int);
  Smallest (*bestPlacedPair)(TriangleBuildInspector&, int);
};

inline constexpr Stages kStraightforward{SelectStartingTriple, StorePathLengthsFrom, BestPlacedPair};

// BuildTriangleTree with the given stages in place of the program's.
TreeResult BuildTriangleTree(const Stages& stages, DistanceMatrix matrix);

}  // namespace tritree::reference
