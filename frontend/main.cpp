// tritree: reads a distance matrix, possibly with missing distances, and
// prints its triangle insertion tree as one Newick line.

#include <cstdio>
#include <string>

#include "program.h"
#include "triangle_tree.h"

namespace {

bool PrintTree(tritree::Matrix& matrix) {
  std::string newick;
  if (!tritree::TriangleTree(std::move(matrix.distances), matrix.names, matrix.n, newick))
    return false;
  newick += '\n';
  std::fwrite(newick.data(), 1, newick.size(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) { return tritree::RunProgram(argc, argv, PrintTree); }
