#pragma once

// Felsenstein's bootstrap proportion of each branch of a main tree: whether
// a replicate holds the branch's split, restricted to the replicate's taxa.

#include <span>
#include <vector>

#include "support/split_hash.h"
#include "tritree/tree.h"

namespace tritree {

class BootstrapIndex {  // built once per main tree; Compare is const and thread-safe
 public:
  explicit BootstrapIndex(const Tree& main);

  // out[v] for every node v of main: 1 when `replicate` (whose leaves carry
  // main's taxon numbers, Node::taxon, a subset of main's) holds the split
  // below v restricted to its taxa, 0 when it does not; NaN for the root
  // and where the restricted split has a side of fewer than 2 taxa.
  // O(n log n) for n taxa: each tree's splits hashed in one pass.
  void Compare(const Tree& replicate, std::span<double> out) const;

 private:
  const Tree& main_;
  std::vector<SplitHash> keys_;  // by taxon of main
};

}  // namespace tritree
