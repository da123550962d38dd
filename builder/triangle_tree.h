#pragma once

#include <string>
#include <vector>

#include "triangular_matrix.h"

namespace tritree {

// Builds the triangle insertion tree of n taxa and writes it to `out` as one
// Newick line without its newline. `matrix` holds the distances between taxa
// (0-based, a negative value means missing) and is consumed: pass a copy to
// keep it. `names` holds the n taxon names. Returns 1 when `out` holds the
// tree, 0 otherwise (the reason has been printed and `out` is empty).
// Messages and warnings go to standard output and standard error as they
// arise. Running out of memory throws std::bad_alloc.
int TriangleTree(TriangularMatrix matrix, const std::vector<std::string>& names, int n,
                 std::string& out);

}  // namespace tritree
