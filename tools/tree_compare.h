#pragma once

#include "tritree/tree.h"

namespace tritree {

// The Robinson-Foulds distance of two unrooted trees over the leaf names
// that both hold: the number of non-trivial splits found in one tree but
// not in the other, and the largest that number can be for binary trees
// on that many taxa, 2 (m - 3).
struct SplitDistance {
  int differing;
  int largest;
  int commonTaxa;
  double Normalised() const { return largest > 0 ? double(differing) / largest : 0.0; }
};
SplitDistance RobinsonFoulds(const Tree& a, const Tree& b);

}  // namespace tritree
