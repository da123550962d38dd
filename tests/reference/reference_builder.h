#pragma once

// The builder's straightforward stages, kept beside the tests to check the
// program's fast ones against: the plain triple loop, UpDist by one marked
// path per placed taxon summed in node-number order, and the plain double
// loop over pairs of placed taxa. They work on the builder's own tables.

#include <string>
#include <vector>

#include "smallest.h"
#include "triangular_matrix.h"

namespace tritree::reference {

int SelectTriple(int& first, int& second, int& third);
void UpDist(int x);
Smallest BestPlacedPair(int x);

// The stages that differ between a build and the reference build.
struct Stages {
  int (*selectTriple)(int&, int&, int&);
  void (*upDist)(int);
  Smallest (*bestPlacedPair)(int);
};

inline constexpr Stages kStraightforward{SelectTriple, UpDist, BestPlacedPair};

// TriangleTree with the given stages in place of the program's.
int TriangleTree(const Stages& stages, TriangularMatrix matrix,
                 const std::vector<std::string>& names, int n, std::string& out);

}  // namespace tritree::reference
