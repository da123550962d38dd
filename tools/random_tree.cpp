#include "random_tree.h"

#include <charconv>
#include <utility>

#include "tritree/path_lengths.h"
#include "tritree/tree.h"

namespace tritree {
namespace {

// Leaves are nodes 0..n-1, the root node n, inner nodes above it.
struct Shape {
  std::vector<int> parent;
  std::vector<double> length;
};

Shape GrowShape(int n, double shortest, double longest, std::mt19937& random) {
  Shape shape{std::vector<int>(static_cast<std::size_t>(2 * n - 1), -1),
              std::vector<double>(static_cast<std::size_t>(2 * n - 1), 0.0)};
  for (int leaf = 0; leaf < 3; ++leaf) shape.parent[leaf] = n;
  for (int leaf = 3, inner = n + 1; leaf < n; ++leaf, ++inner) {
    const int sister = std::uniform_int_distribution<int>(0, leaf - 1)(random);
    shape.parent[inner] = shape.parent[sister];
    shape.parent[sister] = inner;
    shape.parent[leaf] = inner;
  }
  std::uniform_real_distribution<double> draw(shortest, longest);
  for (std::size_t v = 0; v < shape.parent.size(); ++v)
    if (shape.parent[v] != -1) shape.length[v] = draw(random);
  return shape;
}

// The shape as a Tree: nodes in preorder from the root, leaf i as taxon i.
Tree TreeOf(const Shape& shape, const std::vector<std::vector<int>>& children,
            const std::vector<std::string>& names) {
  const int root = static_cast<int>(names.size());
  std::vector<Tree::Node> nodes;
  std::vector<std::pair<int, int>> stack{{root, Tree::kNone}};  // shape node, parent in the Tree
  while (!stack.empty()) {
    const auto [v, parent] = stack.back();
    stack.pop_back();
    Tree::Node node;
    node.parent = parent;
    node.length = shape.length[static_cast<std::size_t>(v)];
    if (children[static_cast<std::size_t>(v)].empty()) {
      node.taxon = v;
      node.name = names[static_cast<std::size_t>(v)];
    }
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(std::move(node));
    const std::vector<int>& below = children[static_cast<std::size_t>(v)];
    for (auto child = below.rbegin(); child != below.rend(); ++child) stack.emplace_back(*child, index);
  }
  return Tree(std::move(nodes));
}

void FillPaths(const Tree& shape, RandomTree& tree) {
  const std::size_t n = tree.names.size();
  tree.distance.assign(n, std::vector<double>(n, 0.0));
  tree.edges.assign(n, std::vector<int>(n, 0));
  std::vector<double> lengths;
  std::vector<int> edges;
  for (std::size_t i = 0; i < n; ++i) {
    const int leaf = shape.LeafOf(static_cast<int>(i));
    PathLengthsFrom(shape, leaf, lengths);
    EdgeCountsFrom(shape, leaf, edges);
    for (std::size_t j = 0; j < n; ++j) {
      const auto other = static_cast<std::size_t>(shape.LeafOf(static_cast<int>(j)));
      tree.distance[i][j] = lengths[other];
      tree.edges[i][j] = edges[other];
    }
  }
}

void AppendNewick(const Shape& shape, const std::vector<std::vector<int>>& children,
                  const std::vector<std::string>& names, int v, std::string& out) {
  if (children[v].empty()) {
    out += names[v];
  } else {
    out += '(';
    for (std::size_t k = 0; k < children[v].size(); ++k) {
      if (k > 0) out += ',';
      AppendNewick(shape, children, names, children[v][k], out);
    }
    out += ')';
  }
  if (shape.parent[v] == -1) return;
  char text[32];
  out += ':';
  out.append(text, std::to_chars(text, text + sizeof text, shape.length[v]).ptr);
}

std::vector<std::string> NamesOf(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(std::string(1, 't').append(std::to_string(i + 1)));
  return names;
}

std::vector<std::vector<int>> ChildrenOf(const Shape& shape) {
  std::vector<std::vector<int>> children(shape.parent.size());
  for (std::size_t v = 0; v < shape.parent.size(); ++v)
    if (shape.parent[v] != -1) children[static_cast<std::size_t>(shape.parent[v])].push_back(static_cast<int>(v));
  return children;
}

}  // namespace

RandomTree GrowRandomTree(int n, double shortest, double longest, std::mt19937& random) {
  const Shape shape = GrowShape(n, shortest, longest, random);
  RandomTree tree;
  tree.names = NamesOf(n);
  const std::vector<std::vector<int>> children = ChildrenOf(shape);
  FillPaths(TreeOf(shape, children, tree.names), tree);
  AppendNewick(shape, children, tree.names, n, tree.newick);
  tree.newick += ';';
  return tree;
}

Tree GrowRandomTreeShape(int n, double shortest, double longest, std::mt19937& random) {
  const Shape shape = GrowShape(n, shortest, longest, random);
  return TreeOf(shape, ChildrenOf(shape), NamesOf(n));
}

}  // namespace tritree
