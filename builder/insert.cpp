// Inserting a leaf: the path between two nodes, the split of the edge that
// holds the three-point attachment point, and the new leaf's distances.

#include <cmath>
#include <cstdio>
#include <limits>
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

// Hangs w between v and v's parent: the edge split, in the child lists.
void LinkSplit(int v, int w, int x) {
  Children[tree[w].parent].Replace(v, w, tree[w].length);
  Children[w] = ChildList{};
  Children[w].Add(v, tree[v].length);
  Children[w].Add(x, tree[x].length);
}

// Scratch for UpDist: the path length from the new leaf to every leaf.
std::vector<double> leafDistance;
std::vector<std::pair<int, double>> pending;

// Records the path length from the new leaf to every leaf below `top`,
// given the length to `top` itself.
void MeasureDown(int top, double toTop) {
  pending.assign(1, {top, toTop});
  while (!pending.empty()) {
    const auto [v, toV] = pending.back();
    pending.pop_back();
    if (v <= NbXt) leafDistance[v] = toV;
    const ChildList& children = Children[v];
    for (int k = 0; k < children.count; ++k)
      pending.emplace_back(children.node[k], toV + children.length[k]);
  }
}

// Scratch for UpDistToPair: the path length from the new leaf up to each
// of its ancestors, NaN on every other node; and a way down.
std::vector<double> upToAncestor;
std::vector<int> ancestors, wayDown;

// The path length from the new leaf to leaf t, summed as UpDist sums it: up
// to their lowest common ancestor, then down edge by edge.
double PathFromNewLeaf(int t) {
  wayDown.clear();
  int v = t;
  for (; std::isnan(upToAncestor[v]); v = tree[v].parent) wayDown.push_back(v);
  double length = upToAncestor[v];
  for (auto below = wayDown.rbegin(); below != wayDown.rend(); ++below) length += tree[*below].length;
  return length;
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
  LinkSplit(split->node, w, x);
  return 1;
}

// One walk from x up to the root, going down every side branch on the way,
// sums each path edge by edge from x outward.
void UpDist(int x) {
  leafDistance.assign(static_cast<std::size_t>(NbXt) + 1, 0.0);
  double toV = 0;
  for (int from = x, v = tree[x].parent; v > 0; from = v, v = tree[v].parent) {
    toV += tree[from].length;
    const ChildList& children = Children[v];
    for (int k = 0; k < children.count; ++k)
      if (children.node[k] != from) MeasureDown(children.node[k], toV + children.length[k]);
  }
  // In taxon order, which walks the triangle's rows and columns in order
  // instead of jumping about by placement rank; every leaf but x is placed.
  constexpr int kAhead = 48;
  for (int t = 1; t <= NbXt; ++t) {
    if (t + kAhead < x) PrefetchDist(t + kAhead, x);
    if (t != x && tree[t].parent != 0) Dist(t, x) = leafDistance[t];
  }
}

void UpDistToPair(int x, int a, int b) {
  constexpr double kOffTheWay = std::numeric_limits<double>::quiet_NaN();
  if (upToAncestor.size() != static_cast<std::size_t>(Nsmax) + 1)
    upToAncestor.assign(static_cast<std::size_t>(Nsmax) + 1, kOffTheWay);
  ancestors.clear();
  double toV = 0;
  for (int from = x, v = tree[x].parent; v > 0; from = v, v = tree[v].parent) {
    toV += tree[from].length;
    upToAncestor[v] = toV;
    ancestors.push_back(v);
  }
  Dist(a, x) = PathFromNewLeaf(a);
  Dist(b, x) = PathFromNewLeaf(b);
  for (int v : ancestors) upToAncestor[v] = kOffTheWay;
}

}  // namespace tritree
