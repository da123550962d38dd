// Loading: takes over the caller's matrix and names, marks the missing
// distances and finds the largest one; and the release of every table.

#include <cmath>
#include <cstdio>

#include "state.h"

namespace tritree {

std::vector<XtRec> Xt;
std::vector<NodeRec> tree;
TriangularMatrix Xdst;
std::vector<std::string> Xmn;
Preorder treeOrder;
std::vector<int> placedTaxa;
std::vector<int> placementRank;

int NbXt = 0;
int Nsmax = 0;
int Ns = 0;
int Na = 0;
int NbPl = 0;
int NbYt = 0;
int Nbc = 0;
double Dmax = -1.0;

int loadXt(TriangularMatrix matrix, const std::vector<std::string>& names, int n) {
  NbXt = n;
  Nsmax = 2 * n - 2;
  Xt.assign(static_cast<std::size_t>(n) + 1, XtRec{});
  Xmn.assign(1, std::string());
  Xmn.insert(Xmn.end(), names.begin(), names.begin() + n);
  tree.assign(static_cast<std::size_t>(Nsmax) + 1, NodeRec{});
  treeOrder.Clear();
  ForgetMarks();
  Xdst = std::move(matrix);
  Dmax = -1.0;
  for (int t = 1; t <= n; ++t) {
    Xt[t].count = 0;
    Xt[t].taxon = t;
  }
  for (int i = 1; i < n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      double& cell = Dist(i, j);
      // The matrix arrives symmetric; only a distance that is not a number
      // can still differ from its twin.
      if (std::isnan(cell)) {
        std::fputs("EXIT: Error, the distance matrix is not symetrical!\n", stderr);
        return 0;
      }
      if (cell < 0) {
        cell = -1.0;
        ++Xt[i].count;
        ++Xt[j].count;
      }
      if (cell - Dmax > kTolerance) Dmax = cell;
    }
  }
  return 1;
}

void FreeTab() {
  Xdst = TriangularMatrix();
  std::vector<std::string>().swap(Xmn);
  std::vector<XtRec>().swap(Xt);
  std::vector<NodeRec>().swap(tree);
  treeOrder = Preorder();
  std::vector<int>().swap(placedTaxa);
  std::vector<int>().swap(placementRank);
}

}  // namespace tritree
