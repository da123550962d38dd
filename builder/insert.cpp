// Inserting a leaf: the path between two nodes, the split of the edge that
// holds the three-point attachment point, and the new leaf's distances.

#include <cstdio>
#include <optional>

#include "state.h"

namespace tritree {
namespace {

struct SplitPoint {
  int node;         // the edge from this node to its parent holds the point
  double fromNode;  // distance from that node up to the point
};

// Walks up from `start` along the marked path while the remaining distance
// exceeds the current edge by more than the tolerance. Empty when the walk
// leaves the path, past the common ancestor.
std::optional<SplitPoint> WalkUp(int start, double remaining) {
  int v = start;
  while (remaining - tree[v].length > kTolerance) {
    remaining -= tree[v].length;
    v = tree[v].parent;
    if (tree[v].mark != 1) return std::nullopt;
  }
  return SplitPoint{v, remaining};
}

}  // namespace

void Path(int p, int q) {
  for (int j = 1; j <= Nsmax; ++j) tree[j].mark = 0;
  tree[p].mark = 1;
  for (int v = tree[p].parent; v > 0; v = tree[v].parent) tree[v].mark = 1;
  tree[q].mark = 1;
  for (int v = tree[q].parent; v > 0; v = tree[v].parent) tree[v].mark += 1;
}

int Growtree(int x, int b, int c) {
  const int w = --Ns;
  tree[x].parent = w;
  const double dxb = Dist(x, b), dxc = Dist(x, c), dbc = Dist(b, c);
  const double leaf = (dxb + dxc - dbc) / 2;
  tree[x].length = leaf < 0 ? 0.0 : leaf;
  double db = (dxb + dbc - dxc) / 2;
  double dc = (dbc + dxc - dxb) / 2;
  if (db < 0) db = 0, dc = dbc;
  if (dc < 0) dc = 0, db = dbc;
  Path(b, c);
  std::optional<SplitPoint> split = WalkUp(b, db);
  if (!split) split = WalkUp(c, dc);
  if (!split) {
    std::fputs("ERROR 100 !! \n", stderr);
    return 0;
  }
  NodeRec& v = tree[split->node];
  tree[w].parent = v.parent;
  tree[w].length = v.length - split->fromNode;
  v.parent = w;
  v.length = split->fromNode;
  return 1;
}

void UpDist(int x) {
  for (int k = 1; k <= NbPl; ++k) {
    const int t = Xt[k].placed;
    Path(x, t);
    double s = 0;
    for (int j = 1; j <= Nsmax; ++j)
      if (tree[j].mark == 1) s += tree[j].length;
    Dist(t, x) = s;
  }
}

}  // namespace tritree
