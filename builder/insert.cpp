// Inserting a leaf: the path between two nodes, the split of the edge that
// holds the three-point attachment point, and the new leaf's distances.

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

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

// The ends of the path that Path marked last. Only the nodes from them up to
// the root carry marks, so clearing those is as good as clearing every node:
// splits since then have only added unmarked nodes to the way up.
int markedFrom = 0, markedTo = 0;

void ClearMarksAbove(int v) {
  for (; v > 0; v = tree[v].parent) tree[v].mark = 0;
}

// Scratch for UpDist: the path length from the new leaf to every node, by
// position in the preorder, and to each of its ancestors, by node number,
// with a flag on those ancestors.
std::vector<double> fromNewLeaf, upToAncestor;
std::vector<char> isAncestor;
std::vector<int> ancestors, wayDown;

// The path length from the new leaf to leaf t, summed as UpDist sums it: up
// to their lowest common ancestor, then down edge by edge.
double PathFromNewLeaf(int t) {
  wayDown.clear();
  int v = t;
  for (; !isAncestor[v]; v = tree[v].parent) wayDown.push_back(v);
  double length = upToAncestor[v];
  for (auto below = wayDown.rbegin(); below != wayDown.rend(); ++below) length += tree[*below].length;
  return length;
}

// The path lengths from x up to each of its ancestors, which are flagged.
void MeasureUpFrom(int x) {
  const auto nodes = static_cast<std::size_t>(Nsmax) + 1;
  if (isAncestor.size() != nodes) {
    isAncestor.assign(nodes, 0);
    upToAncestor.assign(nodes, 0.0);
  }
  ancestors.clear();
  double toV = 0;
  for (int from = x, v = tree[x].parent; v > 0; from = v, v = tree[v].parent) {
    toV += tree[from].length;
    upToAncestor[v] = toV;
    isAncestor[v] = 1;
    ancestors.push_back(v);
  }
}

void ForgetAncestors() {
  for (int v : ancestors) isAncestor[v] = 0;
}

}  // namespace

void ForgetMarks() { markedFrom = markedTo = 0; }

void Path(int p, int q) {
  ClearMarksAbove(markedFrom);
  ClearMarksAbove(markedTo);
  markedFrom = p;
  markedTo = q;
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
  treeOrder.Split(split->node, w, x, tree[w].length, v.length, tree[x].length);
  return 1;
}

// Sums each path edge by edge from x outward: up from x to every ancestor,
// then, along the preorder, down from each node's parent.
void UpDist(int x) {
  MeasureUpFrom(x);
  fromNewLeaf.resize(static_cast<std::size_t>(treeOrder.count()));
  for (int p = 0; p < treeOrder.count(); ++p) {
    const int v = treeOrder.node(p);
    // The root is always an ancestor, so every other node has a parent here.
    fromNewLeaf[p] = isAncestor[v] ? upToAncestor[v] : fromNewLeaf[treeOrder.parent(p)] + treeOrder.length(p);
  }
  ForgetAncestors();
  ForEachPlaced(x, [](int t, double& cell) { cell = fromNewLeaf[treeOrder.position(t)]; });
}

void UpDistToPair(int x, int a, int b) {
  MeasureUpFrom(x);
  Dist(a, x) = PathFromNewLeaf(a);
  Dist(b, x) = PathFromNewLeaf(b);
  ForgetAncestors();
}

}  // namespace tritree
