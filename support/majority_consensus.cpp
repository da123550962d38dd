// The majority-rule consensus: every tree's splits hashed over the taxa all
// the trees share, the hashes counted, and the tree of the splits held by
// more than half of them built from their sides away from the first taxon.

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/split_hash.h"
#include "tritree/read.h"
#include "tritree/support.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

constexpr int kFewestTaxa = 4;

// A split of one tree: its side away from the first shared taxon, and
// where it was found.
struct FoundSplit {
  SplitKey key;
  int tree;
  int node;
  friend auto operator<=>(const FoundSplit&, const FoundSplit&) = default;
};

// The taxa of the trees, numbered in order of first appearance.
struct Taxa {
  std::unordered_map<std::string, int> number;
  std::vector<std::string> names;
  std::vector<long> holders;  // by taxon: how many trees hold it
};

// The shared taxa below `node` of `tree`, given each node's shared taxon.
std::vector<int> SharedBelow(const Tree& tree, int node, std::span<const int> sharedAt) {
  std::vector<int> below;
  // In preorder a subtree is the nodes from its root up to the first one
  // after it whose parent lies before it.
  for (int v = node; v < tree.size() && (v == node || tree.parent(v) >= node); ++v) {
    const int taxon = sharedAt[static_cast<std::size_t>(v)];
    if (taxon != Tree::kNone) below.push_back(taxon);
  }
  return below;
}

// The consensus tree of compatible clades (none holds shared taxon 0) over
// `count` taxa.
Tree TreeOfClades(std::vector<std::vector<int>> clades, std::vector<std::string> labels,
                  const std::vector<std::string>& names) {
  const int count = static_cast<int>(names.size());
  for (auto& clade : clades) std::sort(clade.begin(), clade.end());
  // Larger clades first: each clade's parent is then the last one placed
  // that holds its taxa (or the root), and compatible clades of one size
  // are disjoint.
  std::vector<int> order(clades.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const auto& ca = clades[static_cast<std::size_t>(a)];
    const auto& cb = clades[static_cast<std::size_t>(b)];
    return ca.size() != cb.size() ? ca.size() > cb.size() : ca.front() < cb.front();
  });
  constexpr int kRoot = -1;
  std::vector<int> owner(static_cast<std::size_t>(count), kRoot);  // the smallest clade placed holding each taxon
  std::vector<int> parentClade(clades.size(), kRoot);
  for (int c : order) {
    const auto& clade = clades[static_cast<std::size_t>(c)];
    parentClade[static_cast<std::size_t>(c)] = owner[static_cast<std::size_t>(clade.front())];
    for (int t : clade) owner[static_cast<std::size_t>(t)] = c;
  }
  // Each group's members, clades as their index and taxa as -2 - taxon,
  // ordered by their least taxon; the root's group is the last.
  const std::size_t rootGroup = clades.size();
  std::vector<std::vector<std::pair<int, int>>> members(clades.size() + 1);  // (least taxon, member)
  const auto groupOf = [&](int clade) { return clade == kRoot ? rootGroup : static_cast<std::size_t>(clade); };
  for (int t = 0; t < count; ++t) members[groupOf(owner[static_cast<std::size_t>(t)])].push_back({t, -2 - t});
  for (std::size_t c = 0; c < clades.size(); ++c)
    members[groupOf(parentClade[c])].push_back({clades[c].front(), static_cast<int>(c)});
  for (auto& group : members) std::sort(group.begin(), group.end());

  std::vector<Tree::Node> nodes;
  nodes.reserve(static_cast<std::size_t>(count) + clades.size() + 1);
  Tree::Node root;
  root.length = Tree::kNoLength;
  nodes.push_back(root);
  // Depth first without recursion: (group, its node, next member).
  struct Open {
    std::size_t group;
    int node;
    std::size_t next;
  };
  std::vector<Open> stack = {{rootGroup, 0, 0}};
  while (!stack.empty()) {
    Open& open = stack.back();
    if (open.next == members[open.group].size()) {
      stack.pop_back();
      continue;
    }
    const int member = members[open.group][open.next++].second;
    Tree::Node node;
    node.parent = open.node;
    node.length = Tree::kNoLength;
    if (member < 0) {
      node.taxon = -2 - member;
      node.name = names[static_cast<std::size_t>(node.taxon)];
      nodes.push_back(std::move(node));
    } else {
      node.name = std::move(labels[static_cast<std::size_t>(member)]);
      nodes.push_back(std::move(node));
      stack.push_back({static_cast<std::size_t>(member), static_cast<int>(nodes.size()) - 1, 0});
    }
  }
  // A single taxon is a tree of one leaf.
  if (count == 1) {
    nodes.erase(nodes.begin());
    nodes[0].parent = Tree::kNone;
  }
  return Tree(std::move(nodes));
}

}  // namespace

ConsensusResult MajorityConsensus(std::span<const Tree> trees, const SupportLabels& labels,
                                  const SupportOptions& options) {
  ConsensusResult result;
  result.trees = static_cast<long>(trees.size());
  // The taxa, and which trees count.
  Taxa taxa;
  std::vector<int> counted;
  std::vector<long> lastHolder;  // by taxon: the last tree that held it, from 1
  for (std::size_t k = 0; k < trees.size(); ++k) {
    const Tree& tree = trees[k];
    const long number = static_cast<long>(k) + 1;
    const int leaves = static_cast<int>(tree.leaves().size());
    if (leaves < kFewestTaxa) {
      result.skipped.push_back({number, leaves});
      continue;
    }
    counted.push_back(static_cast<int>(k));
    for (int leaf : tree.leaves()) {
      const std::string& name = tree.node(leaf).name;
      const auto [at, added] = taxa.number.emplace(name, static_cast<int>(taxa.names.size()));
      if (added) {
        taxa.names.push_back(name);
        taxa.holders.push_back(0);
        lastHolder.push_back(0);
      }
      const auto t = static_cast<std::size_t>(at->second);
      if (lastHolder[t] == number)
        throw SupportError("tree " + std::to_string(number) + " holds the name " + QuotedForMessage(name) + " twice",
                           number);
      lastHolder[t] = number;
      ++taxa.holders[t];
    }
  }
  result.counted = static_cast<long>(counted.size());
  if (counted.empty()) return result;

  // The shared taxa, numbered among themselves.
  std::vector<int> sharedOf(taxa.names.size(), Tree::kNone);
  std::vector<std::string> sharedNames;
  for (std::size_t t = 0; t < taxa.names.size(); ++t) {
    if (taxa.holders[t] == result.counted) {
      sharedOf[t] = static_cast<int>(sharedNames.size());
      sharedNames.push_back(taxa.names[t]);
    } else {
      result.leftOut.push_back(taxa.names[t]);
    }
  }
  if (sharedNames.empty()) return result;
  const std::vector<SplitHash> keys = TaxonKeys(static_cast<int>(sharedNames.size()));

  // Each tree's splits over the shared taxa, on the threads, a tree a piece.
  std::vector<std::vector<FoundSplit>> found(counted.size());
  const auto hashTree = [&](std::size_t k) {
    const Tree& tree = trees[static_cast<std::size_t>(counted[k])];
    // The tree's leaves as shared taxa: a renumbered copy of its taxa.
    std::vector<Tree::Node> nodes;
    nodes.reserve(static_cast<std::size_t>(tree.size()));
    for (int v = 0; v < tree.size(); ++v) {
      Tree::Node node;
      node.parent = tree.parent(v);
      if (tree.IsLeaf(v)) node.taxon = sharedOf[static_cast<std::size_t>(taxa.number.at(tree.node(v).name))];
      nodes.push_back(std::move(node));
    }
    const Tree shared(std::move(nodes));
    const std::vector<char> present(keys.size(), 1);
    CladeHashes clades;
    HashClades(shared, keys, present, clades);
    // Hashes of the clades that hold shared taxon 0, for each side away from it.
    std::vector<char> holdsFirst(static_cast<std::size_t>(shared.size()), 0);
    for (int v = shared.LeafOf(0); v != Tree::kNone; v = shared.parent(v)) holdsFirst[static_cast<std::size_t>(v)] = 1;
    const SplitKey whole{clades.hash[0], clades.size[0]};
    std::vector<FoundSplit>& splits = found[k];
    for (int v = 1; v < shared.size(); ++v) {
      const auto at = static_cast<std::size_t>(v);
      const int size = clades.size[at];
      if (size < 2 || whole.size - size < 2) continue;
      const SplitKey away = holdsFirst[at] ? SplitKey{clades.hash[at] ^ whole.hash, whole.size - size}
                                           : SplitKey{clades.hash[at], size};
      splits.push_back({away, static_cast<int>(k), v});
    }
    // A split once per tree (nodes of one child repeat their child's).
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end(),
                             [](const FoundSplit& a, const FoundSplit& b) { return a.key == b.key; }),
                 splits.end());
  };
  std::unique_ptr<ThreadPool> ownPool;
  ThreadPool* pool = options.pool;
  if (pool == nullptr && options.threads > 1) pool = (ownPool = std::make_unique<ThreadPool>(options.threads)).get();
  if (pool != nullptr)
    pool->ForEach(counted.size(), hashTree);
  else
    for (std::size_t k = 0; k < counted.size(); ++k) hashTree(k);

  std::vector<FoundSplit> all;
  for (auto& splits : found) {
    all.insert(all.end(), splits.begin(), splits.end());
    std::vector<FoundSplit>().swap(splits);
  }
  std::sort(all.begin(), all.end());
  std::vector<std::vector<int>> clades;
  std::vector<std::string> cladeLabels;
  for (std::size_t first = 0; first < all.size();) {
    std::size_t end = first;
    while (end < all.size() && all[end].key == all[first].key) ++end;
    const auto holders = static_cast<long>(end - first);
    if (2 * holders > result.counted) {
      // Its side away from taxon 0, from the first tree that holds it.
      const Tree& tree = trees[static_cast<std::size_t>(counted[static_cast<std::size_t>(all[first].tree)])];
      std::vector<int> sharedAt(static_cast<std::size_t>(tree.size()), Tree::kNone);
      for (int leaf : tree.leaves())
        sharedAt[static_cast<std::size_t>(leaf)] = sharedOf[static_cast<std::size_t>(taxa.number.at(tree.node(leaf).name))];
      std::vector<int> side = SharedBelow(tree, all[first].node, sharedAt);
      if (std::find(side.begin(), side.end(), 0) != side.end()) {
        std::vector<char> in(sharedNames.size(), 0);
        for (int t : side) in[static_cast<std::size_t>(t)] = 1;
        side.clear();
        for (std::size_t t = 0; t < in.size(); ++t)
          if (!in[t]) side.push_back(static_cast<int>(t));
      }
      clades.push_back(std::move(side));
      cladeLabels.push_back(SupportLabel(static_cast<double>(holders) / static_cast<double>(result.counted), labels));
    }
    first = end;
  }
  result.tree = TreeOfClades(std::move(clades), std::move(cladeLabels), sharedNames);
  return result;
}

}  // namespace tritree
