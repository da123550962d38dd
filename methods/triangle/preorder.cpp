#include "methods/triangle/preorder.h"

#include <cstddef>

namespace tritree {

void Preorder::Start(int root, const int (&leaves)[3], const double (&lengths)[3], int nodes) {
  position_.assign(static_cast<std::size_t>(nodes) + 1, -1);
  node_ = {root, leaves[0], leaves[1], leaves[2]};
  parent_ = {-1, 0, 0, 0};
  size_ = {4, 1, 1, 1};
  length_ = {0.0, lengths[0], lengths[1], lengths[2]};
  for (int p = 0; p < 4; ++p) position_[static_cast<std::size_t>(node_[p])] = p;
}

// w takes v's place, v's subtree moves one place on, and x follows it; every
// later position moves two on. Linear, but in order.
void Preorder::Split(int v, int w, int x, double wLength, double vLength, double xLength) {
  const int at = position_[static_cast<std::size_t>(v)];
  const int subtree = size_[at];
  const int end = at + subtree;  // the first position after v's subtree
  const auto moved = [&](int p) { return p < at ? p : p < end ? p + 1 : p + 2; };
  for (int& p : parent_) p = p < 0 ? p : moved(p);
  for (int up = parent_[at]; up >= 0; up = parent_[up]) size_[up] += 2;
  const int oldParent = parent_[at];
  const auto gap = [](auto& table, int p, auto value) { table.insert(table.begin() + p, value); };
  gap(node_, end, x);
  gap(parent_, end, at);
  gap(size_, end, 1);
  gap(length_, end, xLength);
  gap(node_, at, w);
  gap(parent_, at, oldParent);
  gap(size_, at, subtree + 2);
  gap(length_, at, wLength);
  parent_[at + 1] = at;
  length_[at + 1] = vLength;
  for (int p = at; p < count(); ++p) position_[static_cast<std::size_t>(node_[p])] = p;
}

}  // namespace tritree
