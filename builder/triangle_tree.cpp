#include "triangle_tree.h"

#include "state.h"

namespace tritree {
namespace {

// Every stage after loading; 0 as soon as one fails.
int BuildTree(std::string& out) {
  sortXt();
  int t1, t2, t3;
  if (!SelectTriple(t1, t2, t3)) return 0;
  BuildStar(t1, t2, t3);
  ScoreStarPairs();
  if (!PlaceYtTaxa() || !PlaceOtherTaxa()) return 0;
  CompTree();
  FormatTree(out);
  return 1;
}

}  // namespace

int TriangleTree(TriangularMatrix matrix, const std::vector<std::string>& names, int n,
                 std::string& out) {
  out.clear();
  const int result = loadXt(std::move(matrix), names, n) && BuildTree(out);
  FreeTab();
  return result;
}

}  // namespace tritree
