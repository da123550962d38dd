#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

namespace tritree {

// Sets of the numbers 0 to count - 1, joined two at a time (union-find with
// path halving). Each set is named by its smallest member, so the names of
// the sets, in increasing order, follow the order of their first members.
class DisjointSets {
 public:
  explicit DisjointSets(int count) : up_(static_cast<std::size_t>(count)) {
    std::iota(up_.begin(), up_.end(), 0);
  }

  // The smallest member of a's set.
  int Find(int a) {
    while (up_[static_cast<std::size_t>(a)] != a) {
      int& up = up_[static_cast<std::size_t>(a)];
      up = up_[static_cast<std::size_t>(up)];
      a = up;
    }
    return a;
  }

  // Joins the sets of a and b; false when they were one set already.
  bool Unite(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    up_[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    return true;
  }

 private:
  std::vector<int> up_;  // a member nearer its set's smallest one, or itself for that one
};

}  // namespace tritree
