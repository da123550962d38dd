#pragma once

// The transfer index done the long way, to check the library's against:
// each branch of the main tree, restricted to the replicate's taxa, against
// each branch of the replicate, the symmetric difference of the two sides
// counted taxon by taxon. O(n^2) per replicate; built only on Tree.

#include <vector>

#include "tritree/tree.h"

namespace tritree::reference {

// For every node v of main: 1 - delta/(p - 1), where A is the set of the
// replicate's taxa below v, p = min(|A|, |R| - |A|) over the replicate's
// taxa R, and delta = min over the replicate's nodes u other than the root
// of min(|A xor S_u|, |R| - |A xor S_u|), S_u the taxa below u. NaN for
// the root and where p < 2.
std::vector<double> TransferIndices(const Tree& main, const Tree& replicate);

}  // namespace tritree::reference
