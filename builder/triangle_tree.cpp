#include "triangle_tree.h"

#include "state.h"

namespace tritree {

int PlaceTaxa() {
  sortXt();
  int t1, t2, t3;
  if (!SelectTriple(t1, t2, t3)) return 0;
  BuildStar(t1, t2, t3);
  ScoreStarPairs();
  return PlaceYtTaxa() && PlaceOtherTaxa();
}

int TriangleTree(TriangularMatrix matrix, const std::vector<std::string>& names, int n,
                 std::string& out) {
  out.clear();
  const int result = loadXt(std::move(matrix), names, n) && PlaceTaxa();
  if (result) {
    CompTree();
    FormatTree(out);
  }
  FreeTab();
  return result;
}

}  // namespace tritree
