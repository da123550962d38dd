// Inserting a leaf: the path between two nodes, the split of the edge that
// holds the three-point attachment point, and the new leaf's distances.

#include <span>

#include "core/message_of.h"
#include "methods/triangle/triangle_build.h"

namespace tritree {

struct TriangleBuild::SplitPoint {
  int node;         // the edge from this node to its parent holds the point
  double fromNode;  // distance from that node up to the point
};

// Walks up from `start` along the marked path while the remaining distance
// exceeds the current edge by more than the tolerance. False when the walk
// leaves the path, past the common ancestor.
bool TriangleBuild::WalkUp(int start, double remaining, SplitPoint& split) const {
  int v = start;
  while (remaining - nodes[v].length > kTolerance) {
    remaining -= nodes[v].length;
    v = nodes[v].parent;
    if (pathMark[v] != 1) return false;
  }
  split = {v, remaining};
  return true;
}

// Only the nodes from the ends of the path marked last up to the root carry
// marks, so clearing those is as good as clearing every node: splits since
// then have only added unmarked nodes to the way up.
void TriangleBuild::ClearMarksAbove(int v) {
  for (; v > 0; v = nodes[v].parent) pathMark[v] = 0;
}

void TriangleBuild::MarkPath(int p, int q) {
  ClearMarksAbove(path_.markedFrom);
  ClearMarksAbove(path_.markedTo);
  path_.markedFrom = p;
  path_.markedTo = q;
  pathMark[p] = 1;
  for (int v = nodes[p].parent; v > 0; v = nodes[v].parent) pathMark[v] = 1;
  pathMark[q] = 1;
  for (int v = nodes[q].parent; v > 0; v = nodes[v].parent) pathMark[v] += 1;
}

bool TriangleBuild::InsertLeaf(int x, int b, int c, double dbc) {
  const int w = --lastInnerNode;
  nodes[x].parent = w;
  const double dxb = distance(x, b), dxc = distance(x, c);
  const double leaf = (dxb + dxc - dbc) / 2;
  nodes[x].length = leaf < 0 ? 0.0 : leaf;
  double db = (dxb + dbc - dxc) / 2;
  double dc = (dbc + dxc - dxb) / 2;
  if (db < 0) db = 0, dc = dbc;
  if (dc < 0) dc = 0, db = dbc;
  MarkPath(b, c);
  SplitPoint split;
  if (!WalkUp(b, db, split) && !WalkUp(c, dc, split)) {
    Fail(Failure::kNoEdgeFound, MessageOf(Message::Kind::kNoEdgeFound, {Named(x), Named(b), Named(c)}));
    return false;
  }
  Node& v = nodes[split.node];
  nodes[w].parent = v.parent;
  nodes[w].length = v.length - split.fromNode;
  v.parent = w;
  v.length = split.fromNode;
  preorder.Split(split.node, w, x, nodes[w].length, v.length, nodes[x].length);
  return true;
}

// The path length from the new leaf to leaf t, summed as
// StorePathLengthsFrom sums it: up to their lowest common ancestor, then
// down edge by edge.
double TriangleBuild::PathFromNewLeaf(int t) {
  path_.wayDown.clear();
  int v = t;
  for (; !path_.isAncestor[v]; v = nodes[v].parent) path_.wayDown.push_back(v);
  double length = path_.upToAncestor[v];
  for (auto below = path_.wayDown.rbegin(); below != path_.wayDown.rend(); ++below)
    length += nodes[*below].length;
  return length;
}

// The path lengths from x up to each of its ancestors, which are flagged.
void TriangleBuild::MeasureUpFrom(int x) {
  const auto nodeCount = static_cast<std::size_t>(rootNode) + 1;
  if (path_.isAncestor.size() != nodeCount) {
    path_.isAncestor.assign(nodeCount, 0);
    path_.upToAncestor.assign(nodeCount, 0.0);
  }
  path_.ancestors.clear();
  double toV = 0;
  for (int from = x, v = nodes[x].parent; v > 0; from = v, v = nodes[v].parent) {
    toV += nodes[from].length;
    path_.upToAncestor[v] = toV;
    path_.isAncestor[v] = 1;
    path_.ancestors.push_back(v);
  }
}

void TriangleBuild::ForgetAncestors() {
  for (int v : path_.ancestors) path_.isAncestor[v] = 0;
}

// Sums each path edge by edge from x outward: up from x to every ancestor,
// then, along the preorder, down from each node's parent.
void TriangleBuild::StorePathLengthsFrom(int x) {
  Widen();
  MeasureUpFrom(x);
  const std::span<const int> inPreorder = preorder.nodes();
  const std::span<const int> parents = preorder.parents();
  const std::span<const double> lengths = preorder.lengths();
  const char* const isAncestor = path_.isAncestor.data();
  const double* const upToAncestor = path_.upToAncestor.data();
  path_.fromNewLeaf.resize(inPreorder.size());
  double* const fromNewLeaf = path_.fromNewLeaf.data();
  for (std::size_t p = 0; p < inPreorder.size(); ++p) {
    const int v = inPreorder[p];
    // The root is always an ancestor, so every other node has a parent here.
    fromNewLeaf[p] = isAncestor[v] ? upToAncestor[v] : fromNewLeaf[parents[p]] + lengths[p];
  }
  ForgetAncestors();
  ForEachPlaced(x, [this, fromNewLeaf](int t, double& cell) { cell = fromNewLeaf[preorder.position(t)]; });
}

std::pair<double, double> TriangleBuild::PathLengthsToPair(int x, int a, int b) {
  MeasureUpFrom(x);
  const double toA = PathFromNewLeaf(a);
  const double toB = PathFromNewLeaf(b);
  ForgetAncestors();
  return {toA, toB};
}

}  // namespace tritree
